-- POST /api/auth/login with the right password, as a shift's terminals sign in.
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = string.format('{"email":"%s","password":"%s"}', os.getenv("BENCH_LOGIN_EMAIL"),
  os.getenv("BENCH_LOGIN_PASSWORD"))

dofile(os.getenv("BENCH_DIR") .. "/report.lua")
