#!/usr/bin/env node
// The restaurant explorer with a network of 500 restaurants and a year of paid orders each:
//  - the service's answer time for the list view's two calls (GET /restaurants and
//    GET /restaurants/analytics/global) and for one venue's detail (GET /restaurants/{id}/explorer),
//    median and slowest of RUNS, beside GET /restaurants/{id} (one row read through the same
//    sign-in and routing) as the baseline of the same run;
//  - the list's render in Debian's Chromium: from the later of the two answers to the frame
//    after the grid's first batch of cards is in the page (the rest follow as the user scrolls),
//    median of RUNS page loads; then scrolling until every card is in, and the search narrowed
//    to one card (the baseline) and widened back.
// Figures are printed, goals reported, nothing asserted.
//   node bench/explorer/explorer-bench.mjs   (BUILD=build picks build/bin/plovani-backoffice;
//   RESTAURANTS=500 ORDERS_PER_DAY=10 RUNS=15 change the size)
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { cpus, loadavg } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import {
  backofficeBinary, buildApp, freePort, launchChromium, scratch, serveStatic, startBackoffice as startService, stopBackoffice as stop,
} from '../lib/benchStage.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

const RESTAURANTS = Number(process.env.RESTAURANTS || 500);
const ORDERS_PER_DAY = Number(process.env.ORDERS_PER_DAY || 10);
const RUNS = Number(process.env.RUNS || 15);
const GOAL_MS = 100;
// The grid's first batch (CARD_BATCH in web/pages/explorer/useRevealedCount.ts).
const CARD_BATCH = 36;
const SUPER = { email: 'super@plovani.demo', password: 'demo1234' };
const binary = backofficeBinary();
const { work, cleanups, cleanup } = scratch('explorer');
const dbPath = path.join(work, 'bench.db');
// The seeded year of a whole network takes its time to open.
const startBackoffice = (port, origin) => startService(binary, dbPath, port, origin, 60_000);

function seed() {
  const started = performance.now();
  const script = `CREATE TEMP TABLE bench AS SELECT ${RESTAURANTS} AS restaurants, ${ORDERS_PER_DAY} AS per_day;\n`
    + readFileSync(path.join(here, 'seed.sql'), 'utf8');
  const run = spawnSync('sqlite3', [dbPath], { input: script, stdio: ['pipe', 'inherit', 'inherit'] });
  if (run.status !== 0) throw new Error('seeding failed');
  return (performance.now() - started) / 1000;
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

/** Answer times of one call, in ms, over RUNS runs after one warm-up; also the answer's size. */
async function timeCall(apiBase, token, route) {
  const headers = { Authorization: `Bearer ${token}` };
  const once = async () => {
    const started = performance.now();
    const res = await fetch(`${apiBase}${route}`, { headers });
    const text = await res.text();
    if (!res.ok) throw new Error(`${route}: ${res.status} ${text}`);
    return { ms: performance.now() - started, bytes: text.length };
  };
  await once();
  const runs = [];
  for (let i = 0; i < RUNS; i++) runs.push(await once());
  return { median: median(runs.map((r) => r.ms)), max: Math.max(...runs.map((r) => r.ms)), bytes: runs[0].bytes };
}

// Installed before the app's script: records when the list view's two answers arrive and when
// the grid holds every card, each on the page's own clock.
const PROBE = `(() => {
  const probe = { answers: [], listed: null, want: 0 };
  window.__probe = probe;
  const send = XMLHttpRequest.prototype.send;
  XMLHttpRequest.prototype.send = function (...args) {
    this.addEventListener('loadend', () => {
      if (/\\/api\\/restaurants(\\/analytics\\/global)?$/.test(this.responseURL)) probe.answers.push(performance.now());
    });
    return send.apply(this, args);
  };
  new MutationObserver(() => {
    const grid = document.querySelector('[data-testid=venue-grid]');
    if (probe.listed === null && probe.want > 0 && grid && grid.childElementCount === probe.want) {
      probe.listed = -1;
      requestAnimationFrame(() => (probe.listed = performance.now()));
    }
  }).observe(document, { childList: true, subtree: true });
})();`;

/** Time from a change of the search text to the frame after the grid shows `want` cards. */
async function timeSearch(page, text, want) {
  return page.evaluate(({ text, want }) => new Promise((resolve) => {
    const input = document.querySelector('input[placeholder^="Search by venue name"]');
    const started = performance.now();
    const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
    setter.call(input, text);
    input.dispatchEvent(new Event('input', { bubbles: true }));
    const check = () => {
      const grid = document.querySelector('[data-testid=venue-grid]');
      if (grid && grid.childElementCount === want) requestAnimationFrame(() => resolve(performance.now() - started));
      else requestAnimationFrame(check);
    };
    check();
  }), { text, want });
}

async function main() {
  // A first start on a port of its own creates the schema and the demo accounts; the network is
  // added while it is down.
  await stop(await startBackoffice(await freePort(), 'http://127.0.0.1'));
  const seedSeconds = seed();

  const port = await freePort();
  const apiBase = `http://127.0.0.1:${port}/api`;
  const appDir = path.join(work, 'app');
  buildApp(appDir, apiBase);
  const server = await serveStatic(appDir);
  cleanups.push(() => new Promise((resolve) => server.close(resolve)));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const office = await startBackoffice(port, origin);
  cleanups.push(() => stop(office));

  const login = await (await fetch(`${apiBase}/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(SUPER) })).json();
  const token = login.access_token || login.token;
  const venue = 'bench-r0250';
  const list = await timeCall(apiBase, token, '/restaurants');
  const global = await timeCall(apiBase, token, '/restaurants/analytics/global');
  const detail = await timeCall(apiBase, token, `/restaurants/${venue}/explorer`);
  const baseline = await timeCall(apiBase, token, `/restaurants/${venue}`);
  const count = (await (await fetch(`${apiBase}/restaurants`, { headers: { Authorization: `Bearer ${token}` } })).json()).length;

  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
  await context.addInitScript(PROBE);
  const page = await context.newPage();
  await page.goto(`${origin}/`);
  await page.getByLabel('Email Address').fill(SUPER.email);
  await page.getByLabel('Password').fill(SUPER.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'Logout Account' }).waitFor();

  const renders = [];
  for (let i = 0; i <= RUNS; i++) {
    await page.goto(`${origin}/#/super-admin`);
    await page.reload();
    await page.evaluate((want) => (window.__probe.want = want), Math.min(CARD_BATCH, count));
    await page.waitForFunction(() => window.__probe.listed > 0 && window.__probe.answers.length >= 2, null, { timeout: 60_000 });
    const { answers, listed } = await page.evaluate(() => window.__probe);
    if (i > 0) renders.push(listed - Math.max(...answers.slice(0, 2)));
  }
  // Every card in, scrolling to the end a screen at a time, as a user would.
  const revealAll = await page.evaluate((want) => new Promise((resolve) => {
    const started = performance.now();
    const step = () => {
      const grid = document.querySelector('[data-testid=venue-grid]');
      if (grid.childElementCount >= want) return requestAnimationFrame(() => resolve(performance.now() - started));
      grid.lastElementChild.scrollIntoView();
      requestAnimationFrame(step);
    };
    step();
  }), count);
  const narrow = [];
  const widen = [];
  for (let i = 0; i < RUNS; i++) {
    narrow.push(await timeSearch(page, 'Bench Venue 0250', 1));
    widen.push(await timeSearch(page, '', Math.min(CARD_BATCH, count)));
  }

  const orders = RESTAURANTS * ORDERS_PER_DAY * 365;
  const verdict = (ms) => (ms <= GOAL_MS ? 'met' : 'NOT met');
  console.log(`restaurant explorer: ${count} restaurants, ${orders.toLocaleString('en-US')} paid orders (${ORDERS_PER_DAY} a day for a year each, two lines each), seeded in ${seedSeconds.toFixed(1)} s`);
  console.log(`load average at the end: ${loadavg().map((l) => l.toFixed(1)).join(' ')} on ${cpus().length} cores`);
  console.log(`service answer times (median / slowest of ${RUNS}, loopback)`);
  console.log(`  GET /restaurants                    : ${list.median.toFixed(1)} / ${list.max.toFixed(1)} ms (${(list.bytes / 1024).toFixed(0)} KB)  goal <= ${GOAL_MS} ms: ${verdict(list.median)}`);
  console.log(`  GET /restaurants/analytics/global   : ${global.median.toFixed(1)} / ${global.max.toFixed(1)} ms (${(global.bytes / 1024).toFixed(0)} KB)  goal <= ${GOAL_MS} ms: ${verdict(global.median)}`);
  console.log(`  GET /restaurants/{id}/explorer      : ${detail.median.toFixed(1)} / ${detail.max.toFixed(1)} ms (${(detail.bytes / 1024).toFixed(1)} KB)  goal <= ${GOAL_MS} ms: ${verdict(detail.median)}`);
  console.log(`  GET /restaurants/{id} (baseline)    : ${baseline.median.toFixed(1)} / ${baseline.max.toFixed(1)} ms`);
  console.log(`list render in Chromium (median of ${RUNS})`);
  console.log(`  both answers to the first ${Math.min(CARD_BATCH, count)} cards painted : ${median(renders).toFixed(1)} ms (min ${Math.min(...renders).toFixed(1)}, max ${Math.max(...renders).toFixed(1)})  goal <= ${GOAL_MS} ms: ${verdict(median(renders))}`);
  console.log(`  scrolled to the end, all ${count} cards in : ${revealAll.toFixed(1)} ms (once)`);
  console.log(`  search widened back to the first batch    : ${median(widen).toFixed(1)} ms`);
  console.log(`  search narrowed to 1 card (baseline)      : ${median(narrow).toFixed(1)} ms`);
}

try {
  await main();
} finally {
  await cleanup();
}
