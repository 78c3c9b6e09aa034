#!/usr/bin/env node
// The analytics screen over a year of sales at 200 orders a day, against the local back-office:
//  - service: GET /restaurants/{id}/analytics/detailed?timeframe=year, median of 20, against
//    GET /restaurants/{id} (one row behind the same sign-in check) in the same run;
//  - render: in Debian's Chromium, from the end of the year answer to the frame that shows its
//    cards and charts, median of 10, against the dashboard (cards and a list, no charts) timed
//    the same way from the end of its answer. The frame counts only once both charts are drawn
//    and visible (a screen may keep them mounted, hidden, while it loads).
// The year is written straight into the service's SQLite file before the timing starts.
// Figures are printed, goals reported, nothing asserted.
//   node bench/web/analytics-bench.mjs        (BUILD=build picks build/bin/plovani-backoffice)
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { cpus } from 'node:os';
import path from 'node:path';
import { backofficeBinary, buildApp, freePort, launchChromium, scratch, serveStatic, startBackoffice, stopBackoffice } from '../lib/benchStage.mjs';

const DAYS = 365;
const ORDERS_PER_DAY = 200;
const SERVICE_RUNS = 20;
const RENDER_RUNS = 10;
const GOAL_SERVICE_MS = 50;
const GOAL_RENDER_MS = 100;
const ADMIN = { email: 'admin@plovani.demo', password: 'demo1234' };

const binary = backofficeBinary();
const { work, cleanups, cleanup } = scratch('analytics');
const dbPath = path.join(work, 'bench.db');

/**
 * The 365 days up to today, 200 orders a day spread over the day, three lines each from the
 * demo menu, amounts as the service computes them at 5 % GST; one order a day is left open.
 */
function seedYear() {
  const sql = `
PRAGMA busy_timeout = 10000;
BEGIN;
CREATE TEMP TABLE menu AS
  SELECT row_number() OVER (ORDER BY m.name) - 1 AS k, m.id, m.name, m.image, c.name AS category, m.price
  FROM menu_items m JOIN categories c ON c.id = m.category_id;
CREATE TEMP TABLE seats AS
  SELECT row_number() OVER (ORDER BY CAST(number AS INTEGER)) - 1 AS k, id, number, restaurant_id FROM dining_tables;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${DAYS * ORDERS_PER_DAY})
INSERT INTO orders (id, restaurant_id, table_id, table_number, bill_number, status, coupon_code, discount_amount,
                    total_amount, tax_amount, final_amount, payment_method, created_at, updated_at, completed_at)
SELECT 'bench-' || i, s.restaurant_id, s.id, s.number, i + 1,
       CASE WHEN i % ${ORDERS_PER_DAY} = 0 THEN 'PENDING' ELSE 'COMPLETED' END, NULL, 0, 0, 0, 0,
       CASE WHEN i % ${ORDERS_PER_DAY} = 0 THEN NULL ELSE 'CASH' END,
       strftime('%Y-%m-%dT%H:%M:%S.000Z', date('now', '-${DAYS - 1} days'), '+' || (i / ${ORDERS_PER_DAY}) || ' days',
                '+' || ((i % ${ORDERS_PER_DAY}) * 430) || ' seconds') AS at, '', NULL
FROM n JOIN seats s ON s.k = i % (SELECT COUNT(*) FROM seats);
UPDATE orders SET updated_at = created_at, completed_at = CASE WHEN status = 'COMPLETED' THEN created_at END
  WHERE id LIKE 'bench-%';
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i + 1 < ${DAYS * ORDERS_PER_DAY}),
     p(position) AS (VALUES (0), (1), (2))
INSERT INTO order_items (id, order_id, position, menu_item_id, name, image, category_name, price, quantity)
SELECT 'bench-' || i || '-' || position, 'bench-' || i, position, m.id, m.name, m.image, m.category, m.price,
       1 + (i + position) % 3
FROM n, p JOIN menu m ON m.k = (i * 3 + position) % (SELECT COUNT(*) FROM menu);
UPDATE orders SET total_amount = (SELECT SUM(price * quantity) FROM order_items WHERE order_id = orders.id)
  WHERE id LIKE 'bench-%';
UPDATE orders SET tax_amount = 5.0 / 100 * total_amount, final_amount = total_amount + 5.0 / 100 * total_amount
  WHERE id LIKE 'bench-%';
COMMIT;
SELECT COUNT(*) FROM orders;`;
  return Number(execFileSync('sqlite3', [dbPath], { input: sql }).toString().trim().split('\n').pop());
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function timedGets(url, token, runs) {
  const headers = { Authorization: `Bearer ${token}` };
  for (let i = 0; i < 3; i++) await (await fetch(url, { headers })).text();
  const times = [];
  let bytes = 0;
  for (let i = 0; i < runs; i++) {
    const started = performance.now();
    const res = await fetch(url, { headers });
    const body = await res.text();
    times.push(performance.now() - started);
    if (!res.ok) throw new Error(`${url}: ${res.status} ${body}`);
    bytes = body.length;
  }
  return { median: median(times), bytes };
}

// In the page: milliseconds from the end of the newest answer whose address holds `marker`
// to the second frame after that answer is in and `ready()` holds.
const timeFromAnswer = (page, marker, readyScript) =>
  page.evaluate(async ({ marker, readyScript }) => {
    const ready = new Function(`return (${readyScript})`);
    const answers = () => performance.getEntriesByType('resource').filter((e) => e.name.includes(marker));
    while (answers().length === 0 || !ready()) await new Promise((resolve) => setTimeout(resolve, 1));
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const shown = performance.now();
    const answered = answers().at(-1).responseEnd;
    performance.clearResourceTimings();
    return shown - answered;
  }, { marker, readyScript });

async function main() {
  const port = await freePort();
  const apiBase = `http://127.0.0.1:${port}/api`;
  const site = await serveStatic(buildApp(path.join(work, 'dist'), apiBase));
  cleanups.push(() => new Promise((resolve) => site.close(resolve)));
  const origin = `http://127.0.0.1:${site.address().port}`;

  const office = await startBackoffice(binary, dbPath, port, origin);
  cleanups.push(() => stopBackoffice(office));
  const seedStarted = performance.now();
  const orders = seedYear();
  console.log(`seeded ${orders} orders (${DAYS} days × ${ORDERS_PER_DAY}) in ${((performance.now() - seedStarted) / 1000).toFixed(1)} s`);

  const login = await (await fetch(`${apiBase}/auth/login`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(ADMIN),
  })).json();
  const token = login.access_token || login.token;
  const rid = login.user.restaurantId;
  const year = await timedGets(`${apiBase}/restaurants/${rid}/analytics/detailed?timeframe=year`, token, SERVICE_RUNS);
  const plain = await timedGets(`${apiBase}/restaurants/${rid}`, token, SERVICE_RUNS);

  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${origin}/`);
  await page.getByLabel('Email Address').fill(ADMIN.email);
  await page.getByLabel('Password').fill(ADMIN.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByText('Recent Orders').waitFor();
  await page.evaluate(() => performance.setResourceTimingBufferSize(10_000));

  const yearRenders = [];
  const dashboardRenders = [];
  for (let run = 0; run < RENDER_RUNS + 1; run++) {
    await page.getByRole('link', { name: 'Analytics' }).click();
    await page.getByLabel('Timeframe').waitFor();
    await page.evaluate(() => performance.clearResourceTimings());
    await page.getByLabel('Timeframe').selectOption('year');
    const yearMs = await timeFromAnswer(page, 'timeframe=year',
      "document.querySelector('select')?.value === 'year' && document.querySelector('.recharts-area-curve')?.checkVisibility() === true" +
        " && document.querySelector('.recharts-pie-sector')?.checkVisibility() === true" +
        " && [...document.querySelectorAll('.recharts-cartesian-axis-tick-value')].some((t) => t.textContent === 'Jan')");
    await page.getByRole('link', { name: 'Dashboard' }).click();
    const dashboardMs = await timeFromAnswer(page, '/analytics',
      "[...document.querySelectorAll('h2')].some((h) => h.textContent === 'Recent Orders')");
    // The first round warms the page up.
    if (run > 0) {
      yearRenders.push(yearMs);
      dashboardRenders.push(dashboardMs);
    }
  }

  const ms = (n) => `${n.toFixed(1).padStart(7)} ms`;
  console.log('');
  console.log(`service, detailed analytics for the year (${(year.bytes / 1024).toFixed(1)} KB answer), median of ${SERVICE_RUNS}`);
  console.log(`  timeframe=year          ${ms(year.median)}   goal <= ${GOAL_SERVICE_MS} ms`);
  console.log(`  baseline GET restaurant ${ms(plain.median)}   ratio ${(year.median / plain.median).toFixed(1)}×`);
  console.log(`render after the answer arrived, median of ${RENDER_RUNS}`);
  console.log(`  analytics, This Year    ${ms(median(yearRenders))}   goal <= ${GOAL_RENDER_MS} ms`);
  console.log(`  baseline dashboard      ${ms(median(dashboardRenders))}   ratio ${(median(yearRenders) / median(dashboardRenders)).toFixed(1)}×`);
  console.log(`  all runs (ms): analytics ${yearRenders.map((v) => v.toFixed(0)).join(' ')}; dashboard ${dashboardRenders.map((v) => v.toFixed(0)).join(' ')}`);
  console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${cpus().length} cores`);
}

try {
  await main();
} finally {
  await cleanup();
}
