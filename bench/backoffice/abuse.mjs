#!/usr/bin/env node
// One signed-in terminal against everyone else's order taking. The real back-office on a fresh
// database with two restaurants, A (the abuser) and B (a quiet one). B's terminal sends a steady
// stream of small online placements on its own tables, a fixed count, once alone and once beside
// each abuse from A, repeated while B's requests are being sent (one round for the batches):
//   1. 8 of the largest placements at once by A's staff: 500 lines of one menu item at 500 unit
//      prices;
//   2. the edit of the largest order: an order of 500 lines of 10,000 each, edited by a request
//      that takes off every line and puts 500 others (the same item at 500 other prices) in place;
//   3. 16 bodies of 2 MB nested a million levels deep, without a token, at POST /api/auth/login;
//   4. 8 of the largest POST /api/sync/batch at once: 100 placements of 500 lines each.
// Printed per abuse: B's latency (p50, p99, max) beside its goal and its figures alone, the status
// of every abusive answer (a shape refused by a bound measures nothing: it is flagged), the writer
// time the service reports in `Server-Timing: writer;dur=<ms>` ("n/a" without it), and the
// service's peak memory (VmHWM). Each abuse runs on a fresh start of the service on the same
// database, so the peak is that abuse's; one that is not over after PHASE_CAP_S is cut (the
// service killed) and what was not answered is printed as such. Last, the export read's own bench
// when there is one. Figures are printed, goals reported, nothing asserted.
//   BUILD=build node bench/backoffice/abuse.mjs   (PHASE_CAP_S=120, B_COUNT=500, B_INTERVAL_MS=10)
import { spawnSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { cpus } from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { randomUUID } from 'node:crypto';
import { Worker } from 'node:worker_threads';
import { backofficeBinary, freePort, root, scratch, startBackoffice } from '../lib/benchStage.mjs';

const PHASE_CAP_MS = Number(process.env.PHASE_CAP_S || 120) * 1000;
const B_COUNT = Number(process.env.B_COUNT || 500);
const B_INTERVAL_MS = Number(process.env.B_INTERVAL_MS || 10);
const B_TABLES = 64;
const LINES = 500;
const MAX_QUANTITY = 10_000;
const PLACEMENTS_AT_ONCE = 8;
const PLACEMENT_ROUNDS = 100;
const EDIT_ROUNDS = 1000;
const NESTED_AT_ONCE = 16;
const NESTED_DEPTH = 1_000_000;
const NESTED_ROUNDS = 1000;
const BATCHES_AT_ONCE = 8;
const BATCH_CALLS = 100;
const GOAL_P99_MS = 50;
const GOAL_WRITER_MS = 50;
const SUPER = { email: 'super@plovani.demo', password: 'demo1234' };
const PASSWORD = 'bench-pass-1';

const binary = backofficeBinary();
const { work, cleanups, cleanup } = scratch('abuse');
const dbPath = path.join(work, 'bench.db');
const loadAverage = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const mib = (kb) => (kb / 1024).toFixed(1);
const fmt = (ms) => (ms >= 100 ? ms.toFixed(0) : ms.toFixed(1));

let service = null;
let base = '';

async function startService() {
  const port = await freePort();
  service = await startBackoffice(binary, dbPath, port, 'http://127.0.0.1', 60_000);
  service.exited = new Promise((resolve) => service.once('exit', (code, signal) => resolve({ code, signal })));
  base = `http://127.0.0.1:${port}/api`;
}

function peakKb() {
  try {
    const status = readFileSync(`/proc/${service.pid}/status`, 'utf8');
    return Number(/VmHWM:\s+(\d+) kB/.exec(status)[1]);
  } catch {
    return null;
  }
}

/** Ends the service: SIGTERM when it is idle, SIGKILL when it was cut in the middle of work. */
async function stopService(signal) {
  if (!service) return null;
  const child = service;
  service = null;
  if (child.exitCode === null && child.signalCode === null) process.kill(child.pid, signal);
  return child.exited;
}
cleanups.push(() => stopService('SIGKILL'));

async function api(method, route, token, body) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const res = await fetch(`${base}${route}`, { method, headers, body: body === undefined ? undefined : JSON.stringify(body) });
  const text = await res.text();
  const json = text ? JSON.parse(text) : null;
  if (!res.ok) throw new Error(`${method} ${route}: ${res.status} ${text.slice(0, 300)}`);
  return json;
}

const signIn = async (email, password) => (await api('POST', '/auth/login', null, { email, password })).access_token;

/** A restaurant with its admin, one staff account, a category, the named menu items and `tables` tables. */
async function seedRestaurant(superToken, name, tag, itemNames, tables) {
  const made = await api('POST', '/restaurants', superToken,
    { name, address: 'Bench Street 1', adminName: `${name} Owner`, adminEmail: `${tag}-admin@bench.test`, adminPassword: PASSWORD });
  const restaurantId = made.id;
  const admin = await signIn(`${tag}-admin@bench.test`, PASSWORD);
  const category = await api('POST', '/categories', admin, { name: 'Kitchen', restaurantId });
  const itemIds = [];
  for (const [k, itemName] of itemNames.entries()) {
    const item = await api('POST', '/menu-items', admin,
      { restaurantId, name: itemName, price: 100 + k * 20, categoryId: category.id, image: '🍲', description: '', isAvailable: true });
    itemIds.push(item.id);
  }
  const staff = await api('POST', '/users', admin, { name: `${name} Staff`, email: `${tag}staff`, password: PASSWORD });
  const tableIds = [];
  for (let first = 1; first <= tables; first += BATCH_CALLS) {
    const calls = [];
    for (let n = first; n < Math.min(first + BATCH_CALLS, tables + 1); n++) {
      calls.push({ method: 'POST', path: '/tables', body: { number: `${tag.toUpperCase()}${n}`, capacity: 4, restaurantId } });
    }
    const { results } = await api('POST', '/sync/batch', admin, { calls });
    for (const r of results) {
      if (r.status !== 201) throw new Error(`table not made: ${r.status} ${JSON.stringify(r.body)}`);
      tableIds.push(r.body.id);
    }
  }
  return { restaurantId, itemIds, tableIds, staffToken: await signIn(staff.email, PASSWORD) };
}

const percentile = (sorted, p) => sorted[Math.max(0, Math.ceil((p / 100) * sorted.length) - 1)];
const writerOf = (header) => {
  const m = /(?:^|[,\s])writer;dur=([0-9.]+)/.exec(header || '');
  return m ? Number(m[1]) : null;
};
const counts = (values) => {
  const seen = new Map();
  for (const v of values) seen.set(v, (seen.get(v) || 0) + 1);
  return [...seen].map(([v, n]) => `${n} × ${v}`).join(', ');
};

/** One abusive request; its answer is read whole and handed to `check`, which says what it held. */
async function abusive(route, token, body, signal, check) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const started = performance.now();
  const from = performance.timeOrigin + started;
  try {
    const res = await fetch(`${base}${route}`, { method: 'POST', headers, body, signal });
    const writer = writerOf(res.headers.get('server-timing'));
    const text = await res.text();
    const ms = performance.now() - started;
    let held = '';
    if (check && res.ok) {
      try {
        held = check(res.status, JSON.parse(text));
      } catch (e) {
        held = `answer not read: ${e.message}`;
      }
    }
    return { status: res.status, ms, from, writer, held, message: res.ok ? '' : text.slice(0, 160) };
  } catch (e) {
    return { status: 'none', ms: performance.now() - started, from, writer: null, held: '', message: `no answer (${e.cause?.code || e.name})` };
  }
}

function quietStream(b) {
  const worker = new Worker(new URL('./quiet-orders.mjs', import.meta.url), {
    workerData: { base, token: b.staffToken, restaurantId: b.restaurantId, tableIds: b.tableIds, itemIds: b.itemIds,
      count: B_COUNT, intervalMs: B_INTERVAL_MS },
  });
  const stream = { sending: true, stop: () => worker.postMessage('stop') };
  stream.samples = new Promise((resolve, reject) => {
    worker.on('message', (m) => {
      if (m.sent) stream.sending = false;
      if (m.done) resolve(m.samples);
    });
    worker.once('error', reject);
  }).finally(() => worker.terminate());
  return stream;
}

async function warm(b) {
  for (let i = 0; i < 20; i++) {
    await api('POST', '/orders', b.staffToken, {
      restaurantId: b.restaurantId, tableId: b.tableIds[i % b.tableIds.length],
      items: [{ menuItemId: b.itemIds[0], quantity: 1, price: 100 }], couponCode: null,
    });
  }
}

// Requests cut unanswered count with the time they had waited, so a figure they enter is a lower
// bound: marked ≥.
function quietFigures(samples, answers) {
  const answered = samples.filter((s) => s.status !== 0);
  const sorted = samples.filter((s) => !s.unsent).map((s) => s.ms).sort((x, y) => x - y);
  const mark = answered.length < samples.length ? '≥' : '';
  const figure = (ms) => (ms === undefined ? 'n/a' : `${mark}${fmt(ms)}`);
  return {
    p50: figure(percentile(sorted, 50)),
    p99: figure(percentile(sorted, 99)),
    max: figure(sorted.at(-1)),
    p99ms: sorted.length ? percentile(sorted, 99) : Infinity,
    answers: `${answered.length}/${samples.length} answered (${counts(answered.map((s) => s.status)) || 'none'})`,
    beside: answers.length ? samples.filter((s) => s.at !== undefined
      && answers.some((r) => s.at >= r.from && s.at <= r.from + r.ms)).length : 0,
  };
}

/**
 * One abuse on a fresh start of the service: B's stream with `rounds(i, signal)` run one after
 * another while B's requests are being sent (at least one, at most `maxRounds`), so that the
 * abuse overlaps the stream however fast the service is; cut after PHASE_CAP_MS.
 */
async function phase(b, abuse) {
  await startService();
  await warm(b);
  const prepared = abuse?.prepare ? await abuse.prepare() : null;
  const loadBefore = loadAverage();
  const stream = quietStream(b);
  const controller = new AbortController();
  let cut = false;
  let timer;
  const capped = new Promise((resolve) => { timer = setTimeout(() => { cut = true; resolve(); }, PHASE_CAP_MS); });
  const samples = stream.samples;
  const rounds = [];
  const abusing = (async () => {
    if (!abuse) return;
    for (let i = 0; i < abuse.maxRounds && (i === 0 || stream.sending) && !cut; i++) {
      rounds.push(await Promise.all(abuse.round(i, controller.signal)));
    }
  })();
  await Promise.race([Promise.all([samples, abusing]), capped]);
  clearTimeout(timer);
  const peak = peakKb();
  let ended;
  if (cut) {
    stream.stop();
    controller.abort();
    ended = await stopService('SIGKILL');
  } else {
    ended = await stopService('SIGTERM');
  }
  await abusing;
  return { quiet: quietFigures(await samples, rounds.flat()), rounds, peak, cut, ended, prepared, loadBefore };
}

// The shapes of A's requests.
const prices = (from) => Array.from({ length: LINES }, (_, i) => Math.round((from + i * 0.01) * 100) / 100);
const lines = (itemId, unitPrices, quantity) => unitPrices.map((price) => ({ menuItemId: itemId, quantity, price }));
const replay = (a, tableId, items, baseItems, id = randomUUID()) => ({
  restaurantId: a.restaurantId, tableId, id, editId: randomUUID(), items, baseItems, couponCode: null, couponPercentage: null, gstRate: 5,
});
const holds = (want) => (status, order) => {
  const quantity = order.items?.reduce((sum, l) => sum + l.quantity, 0);
  return `${order.items?.length ?? 'no'} lines, ${quantity ?? 0} in all${status < 300 && order.items?.length !== want ? ` (NOT ${want} lines)` : ''}`;
};

function placements(a) {
  let nextTable = 0;
  const sizes = [];
  return {
    name: `${PLACEMENTS_AT_ONCE} largest placements at once`,
    title: `${PLACEMENTS_AT_ONCE} placements at once by A's staff, ${LINES} lines of one item at ${LINES} unit prices`,
    maxRounds: PLACEMENT_ROUNDS,
    sizes,
    round: (_, signal) => Array.from({ length: PLACEMENTS_AT_ONCE }, () => {
      const body = JSON.stringify(replay(a, a.tableIds[nextTable++], lines(a.itemIds[0], prices(100), 1), []));
      sizes.push(body.length);
      return abusive('/orders', a.staffToken, body, signal, holds(LINES));
    }),
  };
}

function largestEdit(a, tableId) {
  const orderId = randomUUID();
  const sets = [prices(100), prices(200)];
  const sizes = [];
  return {
    name: 'one edit of the largest order',
    title: `edit of the largest order (${LINES} lines of ${MAX_QUANTITY.toLocaleString('en')}) by A's staff: every line taken off, ${LINES} others put in place`,
    maxRounds: EDIT_ROUNDS,
    sizes,
    // The order as large as the bounds allow, placed before B's stream starts.
    prepare: () => abusive('/orders', a.staffToken,
      JSON.stringify(replay(a, tableId, lines(a.itemIds[0], sets[0], MAX_QUANTITY), [], orderId)), undefined, holds(LINES)),
    round: (i, signal) => {
      const body = JSON.stringify(replay(a, tableId, lines(a.itemIds[0], sets[(i + 1) % 2], MAX_QUANTITY),
        lines(a.itemIds[0], sets[i % 2], MAX_QUANTITY), orderId));
      sizes.push(body.length);
      return [abusive('/orders', a.staffToken, body, signal, holds(LINES))];
    },
  };
}

function nestedBodies() {
  const body = '['.repeat(NESTED_DEPTH) + ']'.repeat(NESTED_DEPTH);
  return {
    name: `${NESTED_AT_ONCE} nested bodies at sign-in, no token`,
    title: `${NESTED_AT_ONCE} bodies nested ${NESTED_DEPTH.toLocaleString('en')} levels deep at POST /api/auth/login, no token`,
    maxRounds: NESTED_ROUNDS,
    sizes: [body.length],
    round: (_, signal) => Array.from({ length: NESTED_AT_ONCE }, () => abusive('/auth/login', null, body, signal)),
  };
}

function batches(a, firstTable) {
  const sizes = [];
  let bodies = [];
  return {
    name: `${BATCHES_AT_ONCE} largest batches at once`,
    title: `${BATCHES_AT_ONCE} batches at once by A's staff, ${BATCH_CALLS} placements of ${LINES} lines each`,
    maxRounds: 1,
    callsPerRequest: BATCH_CALLS,
    sizes,
    prepare: () => {
      let table = firstTable;
      bodies = Array.from({ length: BATCHES_AT_ONCE }, () => JSON.stringify({
        calls: Array.from({ length: BATCH_CALLS }, () => ({
          method: 'POST', path: '/orders', body: replay(a, a.tableIds[table++], lines(a.itemIds[0], prices(100), 1), []),
        })),
      }));
      sizes.push(...bodies.map((b) => b.length));
      return null;
    },
    round: (_, signal) => bodies.map((body) => abusive('/sync/batch', a.staffToken, body, signal, (status, answer) => {
      const results = answer.results ?? [];
      const short = results.filter((r) => r.status < 300 && r.body?.items?.length !== LINES).length;
      return `${results.length} results (${counts(results.map((r) => r.status)) || 'none'})${short ? `, ${short} NOT of ${LINES} lines` : ''}`;
    })),
  };
}

function printAbuse(name, abuse, result, alone) {
  const answers = result.rounds.flat();
  const flat = [...answers].sort((x, y) => x.ms - y.ms);
  const sizes = [...new Set(abuse.sizes)].sort((x, y) => x - y);
  console.log(`\n${name}. ${abuse.title}`);
  console.log(`   body: ${sizes.length > 1 ? `${sizes[0].toLocaleString('en')} to ${sizes.at(-1).toLocaleString('en')}` : (sizes[0] ?? 0).toLocaleString('en')} bytes;`
    + ` ${result.rounds.length} round(s) while B's requests were being sent${result.cut ? `, CUT after ${PHASE_CAP_MS / 1000} s` : ''}`);
  if (result.prepared) {
    const p = result.prepared;
    console.log(`   first placed: ${p.status} (${p.held || p.message}), ${fmt(p.ms)} ms, writer ${p.writer === null ? 'n/a' : `${fmt(p.writer)} ms`}`);
  }
  if (answers.length) {
    console.log(`   A's answers: ${counts(answers.map((r) => r.status))}; wall p50 ${fmt(percentile(flat, 50).ms)} ms, max ${fmt(flat.at(-1).ms)} ms`);
    const helds = counts(answers.map((r) => r.held || r.message).filter(Boolean));
    if (helds) console.log(`   they held: ${helds}`);
    const refused = answers.filter((r) => typeof r.status === 'number' && (r.status < 200 || r.status >= 300)).length;
    if (refused && abuse.allowed !== false) {
      console.log(`   WARNING: ${refused} of ${answers.length} were refused: a refusal is not the largest allowed request`);
    }
    const writers = result.rounds[0].map((r) => (r.writer === null ? 'n/a' : fmt(r.writer)));
    const known = answers.map((r) => r.writer).filter((w) => w !== null);
    const max = known.length ? Math.max(...known) : null;
    console.log(`   writer time per request (ms), first round: ${writers.join(' ')}; max of all: ${max === null ? 'n/a' : fmt(max)}`
      + `${abuse.callsPerRequest && max !== null ? `, ${fmt(max / abuse.callsPerRequest)} a call` : ''}`
      + ` (goal ≤ ${GOAL_WRITER_MS} ms for an allowed request)`);
  }
  const q = result.quiet;
  console.log(`   B's POST /api/orders: p50 ${q.p50} ms, p99 ${q.p99} ms, max ${q.max} ms; ${q.answers},`
    + ` ${q.beside} sent while one of A's requests was open (goal p99 ≤ ${GOAL_P99_MS} ms; alone p99 ${alone.quiet.p99} ms)`);
  console.log(`   service peak memory (VmHWM): ${result.peak === null ? 'n/a' : `${mib(result.peak)} MiB`}; `
    + `load average before ${result.loadBefore}${result.ended?.signal && result.ended.signal !== 'SIGTERM' && result.ended.signal !== 'SIGKILL'
      ? `; the service DIED by ${result.ended.signal}` : ''}${result.ended?.code ? `; the service exited with ${result.ended.code}` : ''}`);
}

async function main() {
  console.log(`back-office abuse bench: ${path.relative(root, binary)}, ${cpus().length} cores, load average at the start ${loadAverage()}`);
  await startService();
  const superToken = await signIn(SUPER.email, SUPER.password);
  const tablesForA = PLACEMENTS_AT_ONCE * PLACEMENT_ROUNDS + 1 + BATCHES_AT_ONCE * BATCH_CALLS;
  const a = await seedRestaurant(superToken, 'Abuse Kitchen', 'ak', ['Dal'], tablesForA);
  const b = await seedRestaurant(superToken, 'Quiet Cafe', 'qc', ['Chai', 'Samosa'], B_TABLES);
  await stopService('SIGTERM');
  console.log(`restaurant B: ${B_COUNT} online placements of 2 lines by its staff, one sent every ${B_INTERVAL_MS} ms, on its ${B_TABLES} tables;`
    + ` restaurant A: ${a.tableIds.length} tables, one menu item; each case on a fresh start of the service on the same database`);

  const alone = await phase(b, null);
  const q = alone.quiet;
  console.log(`\nB alone: POST /api/orders p50 ${q.p50} ms, p99 ${q.p99} ms, max ${q.max} ms; ${q.answers};`
    + ` service peak memory ${alone.peak === null ? 'n/a' : `${mib(alone.peak)} MiB`}`);

  const placementTables = PLACEMENTS_AT_ONCE * PLACEMENT_ROUNDS;
  const cases = [
    ['1', placements(a)],
    ['2', largestEdit(a, a.tableIds[placementTables])],
    ['3', Object.assign(nestedBodies(), { allowed: false })],
    ['4', batches(a, placementTables + 1)],
  ];
  const summary = [['alone', alone]];
  for (const [name, abuse] of cases) {
    const result = await phase(b, abuse);
    printAbuse(name, abuse, result, alone);
    summary.push([`${name}. ${abuse.name}`, result]);
  }

  console.log(`\n${'case'.padEnd(40)} ${'B p50'.padStart(8)} ${'B p99'.padStart(8)} ${'B max'.padStart(8)}  ${'writer max'.padStart(10)}  ${'VmHWM MiB'.padStart(9)}`);
  for (const [name, r] of summary) {
    const known = r.rounds.flat().map((x) => x.writer).filter((w) => w !== null);
    const writer = r === alone ? '' : (known.length ? fmt(Math.max(...known)) : 'n/a');
    console.log(`${name.padEnd(40)} ${r.quiet.p50.padStart(8)} ${r.quiet.p99.padStart(8)} ${r.quiet.max.padStart(8)}  ${writer.padStart(10)}  ${(r.peak === null ? 'n/a' : mib(r.peak)).padStart(9)}${r.cut ? '  (cut)' : ''}`);
  }
  const peaks = summary.map(([, r]) => r.peak).filter((p) => p !== null);
  const worstP99 = Math.max(...summary.slice(1).map(([, r]) => r.quiet.p99ms));
  console.log(`goals on a quiet machine: B's p99 beside each abuse ≤ ${GOAL_P99_MS} ms (worst here ${fmt(worstP99)} ms);`
    + ` writer time of the largest allowed request ≤ ${GOAL_WRITER_MS} ms; peak memory a few hundred MiB at most`
    + ` (overall peak here ${peaks.length ? mib(Math.max(...peaks)) : 'n/a'} MiB)`);

  const exportBench = path.join(root, 'bench/backoffice/export-bench.mjs');
  console.log(`\nexport read (goal ≤ 5× the bare sqlite3 read of the same rows):`);
  if (existsSync(exportBench)) {
    const run = spawnSync(process.execPath, [exportBench], { stdio: 'inherit', env: process.env });
    if (run.status !== 0) console.log(`the export bench ended with ${run.status ?? run.signal}`);
  } else {
    console.log('   no bench/backoffice/export-bench.mjs on this branch yet: not measured');
  }
  console.log(`load average at the end: ${loadAverage()}`);
}

try {
  await main();
} finally {
  await cleanup();
}
