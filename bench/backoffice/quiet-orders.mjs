// The quiet restaurant's terminal for the abuse bench, in a worker of its own so that the main
// thread's work on the abusive requests (building megabytes of bodies, reading their answers)
// never delays its timing: a steady stream of small online placements on its own tables, one
// sent every `intervalMs` whether or not the earlier ones were answered, for a fixed count.
// Posts { sent: true } once the last request is sent, then { done: true, samples } where each sample is { ms, status, at } (status 0 = no answer, at =
// when it was sent, in ms since the epoch);
// on a 'stop' message the requests still open are cut and counted as unanswered.
import { parentPort, workerData } from 'node:worker_threads';
import { performance } from 'node:perf_hooks';

const { base, token, restaurantId, tableIds, itemIds, count, intervalMs } = workerData;
const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
const samples = new Array(count);
const open = new Map();
let finished = 0;
let stopped = false;

function settle(index, sample) {
  if (samples[index]) return;
  samples[index] = sample;
  open.delete(index);
  finished += 1;
  if (finished === count) parentPort.postMessage({ done: true, samples });
}

async function place(index) {
  const body = JSON.stringify({
    restaurantId,
    tableId: tableIds[index % tableIds.length],
    items: [
      { menuItemId: itemIds[index % itemIds.length], quantity: 2, price: 100 },
      { menuItemId: itemIds[(index + 1) % itemIds.length], quantity: 1, price: 50 },
    ],
    couponCode: null,
  });
  const controller = new AbortController();
  const started = performance.now();
  open.set(index, { controller, started });
  try {
    const res = await fetch(`${base}/orders`, { method: 'POST', headers, body, signal: controller.signal });
    await res.arrayBuffer();
    settle(index, { ms: performance.now() - started, status: res.status, at: performance.timeOrigin + started });
  } catch {
    settle(index, { ms: performance.now() - started, status: 0, at: performance.timeOrigin + started });
  }
}

parentPort.on('message', (message) => {
  if (message !== 'stop' || stopped) return;
  stopped = true;
  const now = performance.now();
  for (let index = 0; index < count; index++) {
    if (samples[index]) continue;
    const request = open.get(index);
    request?.controller.abort();
    settle(index, request ? { ms: now - request.started, status: 0, at: performance.timeOrigin + request.started }
      : { ms: 0, status: 0, unsent: true });
  }
});

// The worker's first fetch loads its HTTP client and opens its connection, some 80 ms of this
// process's own start-up that would count against the service: it is made once, untimed.
await (await fetch(`${base}/tables?restaurantId=${restaurantId}`, { headers })).arrayBuffer();

const start = performance.now();
let next = 0;
function tick() {
  if (stopped) return;
  const due = Math.floor((performance.now() - start) / intervalMs) + 1;
  while (next < Math.min(due, count)) place(next++);
  if (next < count) setTimeout(tick, Math.max(0, start + next * intervalMs - performance.now()));
  else parentPort.postMessage({ sent: true });
}
tick();
