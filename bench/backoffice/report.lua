-- One line per run for the driver script: requests/s, p50 and p99 in ms, answers outside 2xx/3xx,
-- and socket errors (connect, read, write, and time-outs after wrk's --timeout, 2 s unless raised).
function done(summary, latency, requests)
  local seconds = summary.duration / 1e6
  local e = summary.errors
  io.write(string.format(
    "RESULT rps=%.0f p50_ms=%.2f p99_ms=%.2f requests=%d failed=%d socket_errors=%d\n",
    summary.requests / seconds, latency:percentile(50) / 1000, latency:percentile(99) / 1000,
    summary.requests, e.status, e.connect + e.read + e.write + e.timeout))
end
