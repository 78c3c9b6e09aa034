-- GET with the bearer token; the path comes from the command line's URL.
wrk.method = "GET"
wrk.headers["Authorization"] = "Bearer " .. (os.getenv("BENCH_TOKEN") or "")

dofile(os.getenv("BENCH_DIR") .. "/report.lua")
