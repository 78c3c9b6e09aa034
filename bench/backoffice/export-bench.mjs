#!/usr/bin/env node
// The analytics screen's "Export CSV" read over a long history: 150,000 orders (2 to 4 lines
// each, 200 a day) written straight into a fresh database of the real service, then
//  - the export's read over HTTP, as the app makes it: GET /api/orders?restaurantId=… page by
//    page (`limit`, then each answer's `next` as `cursor`) until the last page; a service that
//    answers the whole list at once is read in that one call;
//  - the same rows (the orders with their lines, newest first) read with the sqlite3 command
//    line, its output counted and dropped;
//  - menu reads of the same restaurant, one after another, alone and while the export runs
//    (what the other terminals meet meanwhile);
// each a median of RUNS, the ratio beside its goal (<= 5×), the service's peak memory (VmHWM)
// before and after, and the load average. Figures are printed, nothing asserted.
//   BUILD=build node bench/backoffice/export-bench.mjs     (ORDERS=150000 RUNS=3)
import { execFileSync, spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { cpus } from 'node:os';
import path from 'node:path';
import { backofficeBinary, freePort, scratch, startBackoffice, stopBackoffice } from '../lib/benchStage.mjs';

const ORDERS = Number(process.env.ORDERS || 150_000);
const RUNS = Number(process.env.RUNS || 3);
const ORDERS_PER_DAY = 200;
// The page the app asks for (web/api/orderPages.ts).
const PAGE = 2000;
const GOAL_RATIO = 5;
const ADMIN = { email: 'admin@plovani.demo', password: 'demo1234' };

const binary = backofficeBinary();
const { work, cleanups, cleanup } = scratch('export');
const dbPath = path.join(work, 'bench.db');

/**
 * ORDERS orders of the demo restaurant, 200 a day back from today, each with 2 to 4 lines of
 * the demo menu and amounts at 5 % GST; every hundredth left open.
 */
function seed() {
  const sql = `
PRAGMA busy_timeout = 10000;
BEGIN;
CREATE TEMP TABLE menu AS
  SELECT row_number() OVER (ORDER BY m.name) - 1 AS k, m.id, m.name, m.image, c.name AS category, m.price
  FROM menu_items m JOIN categories c ON c.id = m.category_id;
CREATE TEMP TABLE seats AS
  SELECT row_number() OVER (ORDER BY CAST(number AS INTEGER)) - 1 AS k, id, number, restaurant_id FROM dining_tables;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${ORDERS})
INSERT INTO orders (id, restaurant_id, table_id, table_number, bill_number, status, coupon_code, discount_amount,
                    total_amount, tax_amount, final_amount, payment_method, created_at, updated_at, completed_at,
                    coupon_percentage, gst_rate)
SELECT 'bench-' || i, s.restaurant_id, s.id, s.number, i + 1,
       CASE WHEN i % 100 = 0 THEN 'PENDING' ELSE 'COMPLETED' END, NULL, 0, 0, 0, 0,
       CASE WHEN i % 100 = 0 THEN NULL ELSE 'CASH' END,
       strftime('%Y-%m-%dT%H:%M:%S.000Z', 'now', '-' || ((${ORDERS} - i) * 432) || ' seconds') AS at, '', NULL,
       NULL, 5
FROM n JOIN seats s ON s.k = i % (SELECT COUNT(*) FROM seats);
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${ORDERS}),
     p(position) AS (VALUES (0), (1), (2), (3))
INSERT INTO order_items (id, order_id, position, menu_item_id, name, image, category_name, price, quantity)
SELECT 'bench-' || i || '-' || position, 'bench-' || i, position, m.id, m.name, m.image, m.category, m.price,
       1 + (i + position) % 3
FROM n, p JOIN menu m ON m.k = (i * 4 + position) % (SELECT COUNT(*) FROM menu)
WHERE position < 2 + i % 3;
UPDATE orders SET updated_at = created_at, completed_at = CASE WHEN status = 'COMPLETED' THEN created_at END,
       total_amount = (SELECT SUM(price * quantity) FROM order_items WHERE order_id = orders.id)
  WHERE id LIKE 'bench-%';
UPDATE orders SET tax_amount = round(total_amount * 5) / 100, final_amount = total_amount + round(total_amount * 5) / 100
  WHERE id LIKE 'bench-%';
COMMIT;
SELECT COUNT(*), (SELECT COUNT(*) FROM order_items) FROM orders;`;
  const [orders, lines] = execFileSync('sqlite3', ['-separator', ' ', dbPath], { input: sql, maxBuffer: 1 << 20 })
    .toString().trim().split('\n').pop().split(' ').map(Number);
  return { orders, lines };
}

const median = (values) => {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

const memoryOf = (pid) => {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = (name) => Number(new RegExp(`^${name}:\\s+(\\d+) kB`, 'm').exec(status)?.[1] ?? NaN);
  return { hwm: kb('VmHWM') / 1024, rss: kb('VmRSS') / 1024 };
};

/** The export's read as the app makes it; answers the orders and bytes read and the pages asked. */
async function exportRead(apiBase, token, rid) {
  const headers = { Authorization: `Bearer ${token}` };
  let cursor = null;
  let orders = 0;
  let bytes = 0;
  let pages = 0;
  for (;;) {
    const query = new URLSearchParams({ restaurantId: rid, limit: String(PAGE) });
    if (cursor) query.set('cursor', cursor);
    const res = await fetch(`${apiBase}/orders?${query}`, { headers });
    const text = await res.text();
    if (!res.ok) throw new Error(`GET /orders: ${res.status} ${text.slice(0, 200)}`);
    bytes += text.length;
    pages += 1;
    const body = JSON.parse(text);
    if (Array.isArray(body)) return { orders: body.length, bytes, pages };
    orders += body.orders.length;
    if (!body.next) return { orders, bytes, pages };
    cursor = body.next;
  }
}

/** The same rows with the sqlite3 command line: answers its output's size. */
function sqliteRead(rid) {
  return new Promise((resolve, reject) => {
    const child = spawn('sqlite3', ['-readonly', dbPath,
      'SELECT o.id, o.bill_number, o.restaurant_id, o.table_id, o.table_number, o.status, o.coupon_code, ' +
        'o.discount_amount, o.total_amount, o.tax_amount, o.final_amount, o.payment_method, o.created_at, ' +
        'o.updated_at, o.completed_at, o.coupon_percentage, o.gst_rate, i.id, i.menu_item_id, i.name, i.image, ' +
        'i.category_name, i.price, i.quantity FROM orders o LEFT JOIN order_items i ON i.order_id = o.id ' +
        `WHERE o.restaurant_id = '${rid.replaceAll("'", "''")}' ORDER BY o.created_at DESC, o.bill_number DESC, i.position`],
    { stdio: ['ignore', 'pipe', 'inherit'] });
    let bytes = 0;
    child.stdout.on('data', (chunk) => (bytes += chunk.length));
    child.once('error', reject);
    child.once('exit', (code) => (code === 0 ? resolve(bytes) : reject(new Error(`sqlite3 exited with ${code}`))));
  });
}

// Menu reads one after another, in a process of its own (so the export's parsing here does not
// delay them), from `start` until `stop`; answers their times in ms.
const MENU_READER = `
const [url, token] = process.argv.slice(1);
const times = [];
let stopped = false;
process.stdin.on('data', () => (stopped = true));
while (!stopped) {
  const started = performance.now();
  await (await fetch(url, { headers: { Authorization: 'Bearer ' + token } })).text();
  times.push(performance.now() - started);
}
process.stdout.write(JSON.stringify(times));`;

function menuReader(apiBase, token, rid) {
  const child = spawn(process.execPath, ['--input-type=module', '-e', MENU_READER, `${apiBase}/menu-items?restaurantId=${rid}`, token],
    { stdio: ['pipe', 'pipe', 'inherit'] });
  let out = '';
  child.stdout.on('data', (chunk) => (out += chunk));
  const exited = new Promise((resolve) => child.once('exit', resolve));
  return async () => {
    child.stdin.end('stop');
    await exited;
    return JSON.parse(out);
  };
}

const timed = async (run) => {
  const started = performance.now();
  const result = await run();
  return { ms: performance.now() - started, result };
};

async function main() {
  const port = await freePort();
  const apiBase = `http://127.0.0.1:${port}/api`;
  const office = await startBackoffice(binary, dbPath, port, 'http://127.0.0.1');
  cleanups.push(() => stopBackoffice(office));
  const seedStarted = performance.now();
  const seeded = seed();
  console.log(`export bench: ${binary}`);
  console.log(`seeded ${seeded.orders} orders with ${seeded.lines} lines in ${((performance.now() - seedStarted) / 1000).toFixed(1)} s` +
    `, ${cpus().length} cores`);

  const login = await (await fetch(`${apiBase}/auth/login`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(ADMIN),
  })).json();
  const token = login.access_token || login.token;
  const rid = login.user.restaurantId;
  const before = memoryOf(office.pid);

  const http = [];
  const bare = [];
  let read = null;
  let bareBytes = 0;
  for (let run = 0; run < RUNS; run++) {
    const h = await timed(() => exportRead(apiBase, token, rid));
    http.push(h.ms);
    read = h.result;
    const s = await timed(() => sqliteRead(rid));
    bare.push(s.ms);
    bareBytes = s.result;
  }
  const after = memoryOf(office.pid);

  const stopAlone = menuReader(apiBase, token, rid);
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const alone = await stopAlone();
  const stopBeside = menuReader(apiBase, token, rid);
  await exportRead(apiBase, token, rid);
  const beside = await stopBeside();

  const s = (ms) => `${(ms / 1000).toFixed(2).padStart(6)} s`;
  const ms = (v) => `${v.toFixed(1)} ms`;
  const ratio = median(http) / median(bare);
  console.log('');
  console.log(`export read of ${read.orders} orders, median of ${RUNS}`);
  console.log(`  GET /api/orders over HTTP  ${s(median(http))}   ${read.pages} request(s), ${(read.bytes / 1e6).toFixed(1)} MB of JSON; runs ${http.map((v) => (v / 1000).toFixed(2)).join(' ')} s`);
  console.log(`  bare sqlite3 read          ${s(median(bare))}   ${(bareBytes / 1e6).toFixed(1)} MB of text; runs ${bare.map((v) => (v / 1000).toFixed(2)).join(' ')} s`);
  console.log(`  ratio ${ratio.toFixed(2)}×   goal <= ${GOAL_RATIO}×   ${ratio <= GOAL_RATIO ? 'met' : 'NOT met'}`);
  console.log(`service memory: VmHWM ${before.hwm.toFixed(0)} MiB before the reads, ${after.hwm.toFixed(0)} MiB after (VmRSS now ${after.rss.toFixed(0)} MiB)`);
  console.log(`menu reads of the same restaurant, one at a time: alone median ${ms(median(alone))} max ${ms(Math.max(...alone))}` +
    ` (${alone.length}); during an export median ${ms(median(beside))} max ${ms(Math.max(...beside))} (${beside.length})`);
  console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${cpus().length} cores`);
}

try {
  await main();
} finally {
  await cleanup();
}
