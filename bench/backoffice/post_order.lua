-- POST /api/orders as the order screen sends it, on a random table of the restaurant each time,
-- so that concurrent connections rarely write the same order.
local function split(text)
  local out = {}
  for part in string.gmatch(text or "", "[^,]+") do out[#out + 1] = part end
  return out
end

local restaurant = os.getenv("BENCH_RESTAURANT")
local tables = split(os.getenv("BENCH_TABLES"))
local items = split(os.getenv("BENCH_ITEMS"))
local headers = {
  ["Authorization"] = "Bearer " .. (os.getenv("BENCH_TOKEN") or ""),
  ["Content-Type"] = "application/json",
}

local threads = 0
function setup(thread)
  threads = threads + 1
  thread:set("thread_number", threads)
end

function init(args)
  math.randomseed(os.time() * 100 + (thread_number or 0))
end

function request()
  local first = math.random(#items)
  local second = math.random(#items)
  local body = string.format(
    '{"restaurantId":"%s","tableId":"%s","items":[' ..
    '{"menuItemId":"%s","quantity":2,"price":100},' ..
    '{"menuItemId":"%s","quantity":1,"price":50}],"couponCode":null}',
    restaurant, tables[math.random(#tables)], items[first], items[second])
  return wrk.format("POST", nil, headers, body)
end

dofile(os.getenv("BENCH_DIR") .. "/report.lua")
