-- POST /api/auth/login with the right password, as a shift's terminals sign in: each wrk thread
-- signs in as its own staff account (BENCH_LOGIN_EMAILS, comma-separated).
local function split(text)
  local out = {}
  for part in string.gmatch(text or "", "[^,]+") do out[#out + 1] = part end
  return out
end

local emails = split(os.getenv("BENCH_LOGIN_EMAILS"))
local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("email", emails[(threads - 1) % #emails + 1])
end

function init(args)
  wrk.method = "POST"
  wrk.headers["Content-Type"] = "application/json"
  wrk.body = string.format('{"email":"%s","password":"%s"}', email,
    os.getenv("BENCH_LOGIN_PASSWORD"))
end

dofile(os.getenv("BENCH_DIR") .. "/report.lua")
