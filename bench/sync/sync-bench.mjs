#!/usr/bin/env node
// Offline queue replay and order placement, in Debian's Chromium against the local back-office:
//  - replay: 5,000 queued entries of all eleven types sent by the app's sync runner (in batches of
//    calls), in entries/s, against the same calls made one by one straight from Node over HTTP
//    (the baseline of the same run), with a 100-entry queue beside it to show whether the cost per
//    entry grows with the queue, and the same calls made one by one by a bare loop in the same
//    page, which shows what the browser itself costs per call (preflights included);
//  - click-to-bill: "Place Order"/"Update Order" click to the draft bill on screen, median of 20,
//    against the two requests the placement needs (create, read back) made from the same page.
// Figures are printed, goals reported, nothing asserted.
//   node bench/sync/sync-bench.mjs            (BUILD=build picks build/bin/plovani-backoffice)
import os from 'node:os';
import path from 'node:path';
import { backofficeBinary, buildApp, freePort, launchChromium, scratch, serveStatic, startBackoffice, stopBackoffice } from '../lib/benchStage.mjs';

const ENTRIES = 5000;
const SMALL_ENTRIES = 100;
const CLICKS = 20;
const GOAL_RATIO = 0.6;
const GOAL_CLICK_MS = 100;
const ADMIN = { email: 'admin@plovani.demo', password: 'demo1234' };

const binary = backofficeBinary();
const { work, cleanups, cleanup } = scratch('sync');

async function login(apiBase) {
  const res = await fetch(`${apiBase}/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(ADMIN) });
  const body = await res.json();
  return { token: body.access_token || body.token, restaurantId: body.user.restaurantId };
}

/** Groups of eleven entries, one of each type, chained by offline ids as the screens make them. */
function makeQueue(count, restaurantId, menuItem, tag) {
  const entries = [];
  const at = new Date().toISOString();
  const add = (type, payload) => entries.push({ id: crypto.randomUUID(), type, payload, timestamp: at });
  for (let g = 0; entries.length < count; g++) {
    const table = crypto.randomUUID();
    const order = crypto.randomUUID();
    const category = crypto.randomUUID();
    const item = crypto.randomUUID();
    const coupon = crypto.randomUUID();
    add('CREATE_TABLE', { id: table, number: `${tag}${g}`, capacity: 4, restaurantId, status: 'EMPTY' });
    add('CREATE_ORDER', { id: order, restaurantId, tableId: table, items: [{ menuItemId: menuItem.id, quantity: 2, price: menuItem.price }], couponCode: null });
    add('COMPLETE_PAYMENT', { id: order, paymentMethod: 'CASH' });
    add('CREATE_CATEGORY', { id: category, name: `${tag} category ${g}`, restaurantId });
    add('CREATE_MENU_ITEM', { id: item, name: `${tag} item ${g}`, price: 99, categoryId: category, image: '🍲', isAvailable: true, restaurantId });
    add('UPDATE_MENU_ITEM', { id: item, name: `${tag} item ${g}`, price: 109, categoryId: category, image: '🍲', isAvailable: true });
    add('DELETE_MENU_ITEM', { id: item });
    add('CREATE_COUPON', { id: coupon, code: `${tag}${g}`.toUpperCase(), discountPercentage: 5, restaurantId });
    add('DELETE_COUPON', { id: coupon });
    add('DELETE_TABLE', { id: table });
    add('DELETE_CATEGORY', { id: category });
  }
  return entries.slice(0, count);
}

/**
 * The replay calls, straight over HTTP, with the same id substitution: the baseline. Self-contained,
 * so the page can run it as well.
 */
async function replayDirect({ apiBase, token, entries }) {
  const map = new Map();
  const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
  const routes = {
    CREATE_ORDER: (p) => ['POST', '/orders', p],
    COMPLETE_PAYMENT: (p) => ['POST', `/orders/${p.id}/complete-payment`, { paymentMethod: p.paymentMethod }],
    CREATE_TABLE: (p) => ['POST', '/tables', p],
    DELETE_TABLE: (p) => ['DELETE', `/tables/${p.id}`],
    CREATE_CATEGORY: (p) => ['POST', '/categories', p],
    DELETE_CATEGORY: (p) => ['DELETE', `/categories/${p.id}`],
    CREATE_MENU_ITEM: (p) => ['POST', '/menu-items', p],
    UPDATE_MENU_ITEM: (p) => ['PATCH', `/menu-items/${p.id}`, p],
    DELETE_MENU_ITEM: (p) => ['DELETE', `/menu-items/${p.id}`],
    CREATE_COUPON: (p) => ['POST', '/coupons', p],
    DELETE_COUPON: (p) => ['DELETE', `/coupons/${p.id}`],
  };
  const started = performance.now();
  let refused = 0;
  for (const entry of entries) {
    let text = JSON.stringify(entry.payload);
    for (const [from, to] of map) text = text.replaceAll(from, to);
    const payload = JSON.parse(text);
    const [method, route, body] = routes[entry.type](payload);
    const res = await fetch(`${apiBase}${route}`, { method, headers, body: body ? JSON.stringify(body) : undefined });
    const answer = await res.text();
    if (!res.ok) {
      refused++;
      continue;
    }
    try {
      const id = JSON.parse(answer)?.id;
      if (id && payload.id && id !== payload.id) map.set(payload.id, id);
    } catch {
      // an answer without a body
    }
  }
  return { seconds: (performance.now() - started) / 1000, refused };
}

/** The terminal's database in the page: its queue under increasing numbers, the rest emptied. */
function storeQueueInPage(queued) {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open('plovani-offline');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const tx = db.transaction(['queue', 'kv', 'idMap'], 'readwrite');
      tx.objectStore('queue').clear();
      tx.objectStore('idMap').clear();
      tx.objectStore('kv').delete('dropped');
      queued.forEach((entry, at) => tx.objectStore('queue').put(entry, at + 1));
      tx.oncomplete = () => (db.close(), resolve());
      tx.onerror = () => reject(tx.error);
    };
  });
}

function readKeptInPage() {
  return new Promise((resolve, reject) => {
    const opening = indexedDB.open('plovani-offline');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const tx = db.transaction(['queue', 'kv'], 'readonly');
      const count = tx.objectStore('queue').count();
      const dropped = tx.objectStore('kv').get('dropped');
      tx.oncomplete = () => (db.close(), resolve({ left: count.result, dropped: (dropped.result ?? []).length }));
      tx.onerror = () => reject(tx.error);
    };
  });
}

/** Stores the queue, presses the header's sync button and times the run to its end. */
async function replayInApp(page, entries) {
  // The shell makes the database when it first counts the queue; the bench must not make it first.
  await page.waitForFunction(async () => (await indexedDB.databases()).some((d) => d.name === 'plovani-offline'));
  await page.evaluate(storeQueueInPage, entries);
  await page.evaluate(() => {
    performance.setResourceTimingBufferSize(100_000);
    performance.clearResourceTimings();
    window.dispatchEvent(new Event('offline-order-queued'));
    window.__benchSynced = new Promise((resolve) =>
      window.addEventListener('offline-orders-synced', () => resolve(performance.now()), { once: true }));
  });
  await page.getByRole('button', { name: `Sync (${entries.length} pending)` }).waitFor();
  const clickedAt = await page.evaluate(() => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent?.startsWith('Sync ('));
    const at = performance.now();
    button.click();
    return at;
  });
  const syncedAt = await page.evaluate(() => window.__benchSynced);
  const { left, dropped } = await page.evaluate(readKeptInPage);
  // Time spent waiting on the service (preflights included), as the browser recorded it.
  const requestMs = await page.evaluate(() =>
    performance.getEntriesByType('resource').filter((e) => e.name.includes('/api/')).reduce((sum, e) => sum + e.duration, 0));
  const seconds = (syncedAt - clickedAt) / 1000;
  return { seconds, settled: entries.length - left, left, dropped, requestShare: requestMs / 1000 / seconds };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};

async function main() {
  const backofficePort = await freePort();
  const apiBase = `http://127.0.0.1:${backofficePort}/api`;
  const server = await serveStatic(buildApp(path.join(work, 'app'), apiBase));
  cleanups.push(() => new Promise((resolve) => server.close(resolve)));
  const origin = `http://127.0.0.1:${server.address().port}`;
  const office = await startBackoffice(binary, path.join(work, 'bench.db'), backofficePort, origin);
  cleanups.push(() => stopBackoffice(office));
  const browser = await launchChromium();
  cleanups.push(() => browser.close());

  const { token, restaurantId } = await login(apiBase);
  const menu = await (await fetch(`${apiBase}/menu-items?restaurantId=${restaurantId}`, { headers: { Authorization: `Bearer ${token}` } })).json();
  const menuItem = menu[0];

  const page = await browser.newPage();
  await page.goto(`${origin}/`);
  await page.getByLabel('Email Address').fill(ADMIN.email);
  await page.getByLabel('Password').fill(ADMIN.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'Logout Account' }).waitFor();

  // Replay through the app's sync runner: a small queue first, to show how the rate scales.
  const small = await replayInApp(page, makeQueue(SMALL_ENTRIES, restaurantId, menuItem, 'small'));
  const loadAtStart = os.loadavg();
  const full = await replayInApp(page, makeQueue(ENTRIES, restaurantId, menuItem, 'app'));
  const appRate = full.settled / full.seconds;

  const direct = await replayDirect({ apiBase, token, entries: makeQueue(ENTRIES, restaurantId, menuItem, 'raw') });
  const directRate = ENTRIES / direct.seconds;
  const inPage = await page.evaluate(replayDirect, { apiBase, token, entries: makeQueue(ENTRIES, restaurantId, menuItem, 'page') });
  const inPageRate = ENTRIES / inPage.seconds;
  const loadAtEnd = os.loadavg();

  // Click to draft bill on the order screen, placing then updating one table's order.
  await page.getByRole('link', { name: 'POS Order' }).click();
  await page.getByTestId('table-tile-1').click();
  await page.evaluate(() => {
    const bench = { clicks: [], shown: [], open: false };
    window.__bench = bench;
    document.addEventListener('click', (event) => {
      const button = event.target instanceof Element ? event.target.closest('button') : null;
      if (button && /^(Place|Update) Order$/.test(button.textContent ?? '')) bench.clicks.push(performance.now());
    }, true);
    new MutationObserver(() => {
      const open = !!document.querySelector('[data-testid=bill-document]');
      if (open && !bench.open) requestAnimationFrame(() => bench.shown.push(performance.now()));
      bench.open = open;
    }).observe(document.body, { childList: true, subtree: true });
  });
  const card = page.getByTestId('menu-card').first();
  for (let i = 0; i < CLICKS; i++) {
    if (i > 0) await page.getByTestId('cart-line').first().waitFor();
    await card.click();
    await page.getByRole('button', { name: /^(Place|Update) Order$/ }).click();
    await page.getByTestId('bill-document').waitFor();
    await page.waitForFunction((n) => window.__bench.shown.length === n, i + 1);
    await page.getByRole('button', { name: 'Go Back' }).click();
  }
  const timings = await page.evaluate(() => window.__bench.shown.map((t, i) => t - window.__bench.clicks[i]));

  // Baseline: the placement's two requests, from the same page, without the screen.
  const tables = await (await fetch(`${apiBase}/tables?restaurantId=${restaurantId}`, { headers: { Authorization: `Bearer ${token}` } })).json();
  const rawTimings = await page.evaluate(async ({ apiBase, token, restaurantId, tableId, item, runs }) => {
    const headers = { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' };
    const out = [];
    for (let i = 0; i < runs; i++) {
      const started = performance.now();
      const body = { restaurantId, tableId, items: [{ menuItemId: item.id, quantity: i + 1, price: item.price }], couponCode: null };
      const created = await (await fetch(`${apiBase}/orders`, { method: 'POST', headers, body: JSON.stringify(body) })).json();
      await (await fetch(`${apiBase}/orders/${created.id}`, { headers })).json();
      out.push(performance.now() - started);
    }
    return out;
  }, { apiBase, token, restaurantId, tableId: tables.find((t) => t.number === '2').id, item: menuItem, runs: CLICKS });

  const clickMedian = median(timings);
  const rawMedian = median(rawTimings);
  console.log('sync replay (mixed entries of all eleven types, one run of the sync runner each)');
  console.log(`  app, ${SMALL_ENTRIES} entries : ${(small.settled / small.seconds).toFixed(0)} entries/s (${small.seconds.toFixed(2)} s, ${(small.requestShare * 100).toFixed(0)}% waiting on requests, ${small.dropped} dropped as permanent, ${small.left} left)`);
  console.log(`  app, ${ENTRIES} entries: ${appRate.toFixed(0)} entries/s (${full.seconds.toFixed(2)} s, ${(full.requestShare * 100).toFixed(0)}% waiting on requests, ${full.dropped} dropped as permanent, ${full.left} left)`);
  console.log(`  direct HTTP, ${ENTRIES}: ${directRate.toFixed(0)} entries/s (${direct.seconds.toFixed(2)} s, ${direct.refused} refused)`);
  console.log(`  bare loop in page : ${inPageRate.toFixed(0)} entries/s (${inPage.seconds.toFixed(2)} s, ${inPage.refused} refused)`);
  console.log(`  ratio app/direct  : ${(appRate / directRate).toFixed(2)}   goal >= ${GOAL_RATIO}: ${appRate / directRate >= GOAL_RATIO ? 'met' : 'NOT met'}`);
  console.log(`  ratio app/bare loop in page: ${(appRate / inPageRate).toFixed(2)} (the app's batches against the same calls one by one from the same page)`);
  console.log(`  load average (1, 5, 15 min): ${loadAtStart.map((v) => v.toFixed(2)).join(' ')} before the replays, ${loadAtEnd.map((v) => v.toFixed(2)).join(' ')} after`);
  console.log(`click to draft bill (median of ${CLICKS}, online, loopback)`);
  console.log(`  order screen    : ${clickMedian.toFixed(1)} ms (min ${Math.min(...timings).toFixed(1)}, max ${Math.max(...timings).toFixed(1)})`);
  console.log(`  create + read   : ${rawMedian.toFixed(1)} ms (the two requests alone)`);
  console.log(`  ratio screen/raw: ${(clickMedian / rawMedian).toFixed(2)}   goal <= ${GOAL_CLICK_MS} ms: ${clickMedian <= GOAL_CLICK_MS ? 'met' : 'NOT met'}`);
}

try {
  await main();
} finally {
  await cleanup();
}
