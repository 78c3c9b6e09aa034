#!/usr/bin/env node
// The menu import and the menu screen, in Debian's Chromium against the local back-office:
//  - parse + map: the import's reading of a 10,000-row CSV (decode, parse, header, automatic
//    mapping, one import row per data row) in the page, median of 5, beside a bare
//    split on line ends and commas of the same text; and the wizard from choosing the file to
//    the mapping view on screen;
//  - online import of a 5,000-row CSV (the most one import takes): "Import Catalog" to the
//    result view (one bulk call), beside the same request body sent to the service from Node;
//  - menu screen: from the arrival of a 2,000-item answer to the first paint of the table,
//    median of 5, beside drawing the same rows as plain HTML.
// Figures are printed, goals reported, nothing asserted.
//   node bench/web/menu-bench.mjs            (BUILD=build picks build/bin/plovani-backoffice)
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { backofficeBinary, buildApp, freePort, launchChromium, scratch, serveStatic, startBackoffice, stopBackoffice, webDir } from '../lib/benchStage.mjs';

const { build } = await import(path.join(webDir, 'node_modules/vite/dist/node/index.js'));

const ROWS = 10_000;
// The service and the wizard take at most this many rows per import.
const IMPORT_ROWS = 5_000;
const SCREEN_ITEMS = 2_000;
const RUNS = 5;
const GOAL_PARSE_MS = 150;
const GOAL_IMPORT_MS = 1000;
const GOAL_RENDER_MS = 100;
const ADMIN = { email: 'admin@plovani.demo', password: 'demo1234' };

const binary = backofficeBinary();
const { work, cleanups, cleanup } = scratch('menu');

async function login(apiBase) {
  const res = await fetch(`${apiBase}/auth/login`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(ADMIN) });
  const body = await res.json();
  return { token: body.access_token || body.token, restaurantId: body.user.restaurantId };
}

/** The service's CPU time so far in ms (user + system), which a busy machine does not inflate. */
function cpuMs(pid) {
  const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) * 10;
}

async function bulkFromNode(apiBase, token, body) {
  const started = performance.now();
  const res = await fetch(`${apiBase}/menu-items/bulk`, {
    method: 'POST',
    headers: { Authorization: `Bearer ${token}`, 'Content-Type': 'application/json' },
    body,
  });
  const answer = await res.json();
  if (!res.ok) throw new Error(`bulk import refused: ${res.status} ${JSON.stringify(answer)}`);
  return { ms: performance.now() - started, count: answer.count };
}

/** A spreadsheet as restaurants keep them: quoted cells with commas, prices with ₹ and grouping. */
function makeCsv(rows) {
  const lines = ['Item Name,Category,Price,Emoji,Description,Available'];
  const emojis = ['🍕', '🍔', '🍟', '🥭', '🍰', '🍛', '☕'];
  for (let i = 0; i < rows; i++) {
    const price = i % 3 === 0 ? `"₹1,${String(i % 1000).padStart(3, '0')}.50"` : `${(i % 900) + 49}.00`;
    const description = i % 2 === 0 ? `"Chef's dish no. ${i}, with ""house"" spices"` : `Plain dish ${i}`;
    lines.push(`Dish ${i},Category ${i % 40},${price},${emojis[i % emojis.length]},${description},${i % 10 === 0 ? 'no' : 'true'}`);
  }
  return lines.join('\r\n');
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const ms = (value) => `${value.toFixed(1)} ms`;

/** The import's pure reading steps as one script for the page, exactly as the app runs them. */
async function buildReadingScript() {
  const entry = path.join(work, 'reading-entry.ts');
  writeFileSync(entry, [
    `import { readCsvBytes } from ${JSON.stringify(path.join(webDir, 'lib/csvFile.ts'))};`,
    `import { autoMapColumns, toImportRow } from ${JSON.stringify(path.join(webDir, 'lib/menuImportRows.ts'))};`,
    '(window as any).menuReading = (bytes: Uint8Array) => {',
    '  const read = readCsvBytes(bytes);',
    '  if (!read.ok) throw new Error(read.message);',
    '  const mapping = autoMapColumns(read.table.columns);',
    '  return read.table.rows.map((row) => toImportRow(row, read.table.columns, mapping));',
    '};',
  ].join('\n'));
  const outDir = path.join(work, 'reading');
  await build({
    root: work,
    configFile: false,
    logLevel: 'error',
    build: { outDir, emptyOutDir: true, minify: true, lib: { entry, formats: ['iife'], name: 'menuReadingBundle', fileName: () => 'reading.js' } },
  });
  return readFileSync(path.join(outDir, 'reading.js'), 'utf8');
}

async function signIn(page, origin) {
  await page.goto(`${origin}/`);
  await page.getByLabel('Email Address').fill(ADMIN.email);
  await page.getByLabel('Password').fill(ADMIN.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
  await page.getByRole('button', { name: 'Logout Account' }).waitFor({ state: 'attached' });
}

async function openMenu(page) {
  await page.getByRole('link', { name: 'Menu Mgmt' }).click();
  await page.getByRole('heading', { name: 'Menu Management' }).waitFor();
}

/** Reading in the page: the app's steps and a bare split, each on the same bytes, median of RUNS. */
async function measureReading(page, csv, script) {
  await page.addScriptTag({ content: script });
  return page.evaluate(async ({ text, runs }) => {
    const bytes = new TextEncoder().encode(text);
    const app = [];
    const bare = [];
    let rows = 0;
    for (let i = 0; i < runs; i++) {
      let t = performance.now();
      rows = window.menuReading(bytes).length;
      app.push(performance.now() - t);
      t = performance.now();
      new TextDecoder().decode(bytes).split(/\r?\n/).map((line) => line.split(','));
      bare.push(performance.now() - t);
    }
    return { app, bare, rows };
  }, { text: csv, runs: RUNS });
}

/** The wizard from choosing the file to its mapping view on screen, median of RUNS. */
async function measureWizard(page, csv) {
  await page.getByRole('button', { name: 'Import CSV' }).click();
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    await page.getByText('Drag & Drop CSV File').waitFor();
    times.push(await page.evaluate(({ text, rows }) => new Promise((resolve) => {
      const input = document.querySelector('[data-testid="csv-file-input"]');
      const files = new DataTransfer();
      files.items.add(new File([text], 'bench.csv', { type: 'text/csv' }));
      const wanted = `${rows} rows found`;
      const started = performance.now();
      const observer = new MutationObserver(() => {
        if (!document.body.textContent.includes(wanted)) return;
        observer.disconnect();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => resolve(performance.now() - started);
          channel.port2.postMessage(null);
        });
      });
      observer.observe(document.body, { childList: true, subtree: true, characterData: true });
      input.files = files.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
    }), { text: csv, rows: ROWS }));
    if (i < RUNS - 1) await page.getByRole('button', { name: 'Change File' }).click();
  }
  return times;
}

/** From the menu answer's arrival to the frame after its first rows, and after all of them. */
async function measureScreen(page, rows) {
  const first = [];
  const all = [];
  for (let i = 0; i < RUNS; i++) {
    await page.getByRole('link', { name: 'Settings' }).click();
    await page.evaluate((want) => {
      performance.clearResourceTimings();
      const afterPaint = (resolve) => requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now());
        channel.port2.postMessage(null);
      });
      let firstSeen;
      const firstPaint = new Promise((resolve) => (firstSeen = resolve));
      window.menuPaint = new Promise((resolve) => {
        const observer = new MutationObserver(() => {
          const count = document.querySelectorAll('[data-testid="menu-row"]').length;
          if (count > 0 && firstSeen) {
            window.menuFirstRows = performance.now();
            afterPaint(firstSeen);
            firstSeen = null;
          }
          if (count < want) return;
          observer.disconnect();
          afterPaint((at) => firstPaint.then((firstAt) => resolve({ firstAt, at })));
        });
        observer.observe(document.body, { childList: true, subtree: true });
      });
    }, rows);
    await page.getByRole('link', { name: 'Menu Mgmt' }).click();
    const { firstAt, allAt, rowsAt } = await page.evaluate(async () => {
      const painted = await window.menuPaint;
      const answer = performance.getEntriesByType('resource').filter((e) => e.name.includes('/menu-items')).pop();
      return { firstAt: painted.firstAt - answer.responseEnd, allAt: painted.at - answer.responseEnd, rowsAt: window.menuFirstRows - answer.responseEnd };
    });
    if (process.env.MENU_BENCH_DETAIL) console.log(`  run ${i + 1}: first rows in the page ${ms(rowsAt)}, painted ${ms(firstAt)}`);
    first.push(firstAt);
    all.push(allAt);
  }
  return { first, all };
}

/** The same rows drawn as a plain HTML table from the same JSON text, to the next frame. */
async function measurePlainTable(page, json) {
  return page.evaluate(async ({ text, runs }) => {
    const times = [];
    for (let i = 0; i < runs; i++) {
      const host = document.createElement('div');
      document.body.appendChild(host);
      const started = performance.now();
      const items = JSON.parse(text);
      host.innerHTML = `<table>${items.map((item) => `<tr><td><input type="checkbox"></td><td><b>${item.name}</b><div>ID: ${item.id.slice(0, 8)}</div></td><td>${item.category.name}</td><td>₹${Number(item.price).toFixed(2)}</td><td>${item.isAvailable ? 'Available' : 'Hidden'}</td><td><button>Edit</button><button>Delete</button></td></tr>`).join('')}</table>`;
      times.push(await new Promise((resolve) => requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve(performance.now() - started);
        channel.port2.postMessage(null);
      })));
      host.remove();
    }
    return times;
  }, { text: json, runs: RUNS });
}

/** A menu of `count` items in 20 categories, stored through one bulk call from Node. */
function menuBody(count, restaurantId) {
  const items = Array.from({ length: count }, (_, i) => ({
    name: `Screen dish ${i}`, price: (i % 700) + 0.5, category: `Screen category ${i % 20}`,
    image: '🍛', description: '', isAvailable: i % 7 !== 0,
  }));
  return JSON.stringify({ items, restaurantId });
}

/** Swaps the wizard's file for `csv` and waits for its mapping view. */
async function chooseFile(page, csv, rows) {
  await page.getByRole('button', { name: 'Change File' }).click();
  await page.getByText('Drag & Drop CSV File').waitFor();
  await page.evaluate((text) => {
    const input = document.querySelector('[data-testid="csv-file-input"]');
    const files = new DataTransfer();
    files.items.add(new File([text], 'import.csv', { type: 'text/csv' }));
    input.files = files.files;
    input.dispatchEvent(new Event('change', { bubbles: true }));
  }, csv);
  await page.getByText(`${rows} rows found`).waitFor();
}

/**
 * "Import Catalog" to the result view, with the bulk request's body kept for the baseline.
 * An alert instead of an import (the wizard refusing the file) ends the run with its text.
 */
async function measureImport(page, rows) {
  let body = null;
  const onRequest = (request) => {
    if (request.method() === 'POST' && request.url().endsWith('/menu-items/bulk')) body = request.postData();
  };
  page.on('request', onRequest);
  let onDialog;
  const refused = new Promise((resolve, reject) => {
    onDialog = (dialog) => {
      reject(new Error(`the import was refused: ${dialog.message()}`));
      void dialog.dismiss();
    };
    page.on('dialog', onDialog);
  });
  // After a successful import the screen loads the menu again; the baseline waits for that.
  const reloaded = page.waitForResponse((response) => response.url().includes('/menu-items?'), { timeout: 120_000 });
  const imported = page.evaluate((rows) => new Promise((resolve) => {
    const button = [...document.querySelectorAll('button')].find((b) => b.textContent === `Import Catalog (${rows} Items)`);
    const started = performance.now();
    const observer = new MutationObserver(() => {
      if (!document.body.textContent.includes('Import Completed Successfully!') && !document.body.textContent.includes('Import Failed')) return;
      observer.disconnect();
      const call = performance.getEntriesByType('resource').filter((e) => e.name.endsWith('/menu-items/bulk')).pop();
      resolve({
        ms: performance.now() - started,
        callMs: call ? call.responseEnd - call.startTime : NaN,
        text: document.querySelector('[data-testid="import-result-message"]').textContent,
      });
    });
    observer.observe(document.body, { childList: true, subtree: true, characterData: true });
    button.click();
  }), rows);
  try {
    const elapsed = await Promise.race([imported, refused]);
    await Promise.race([reloaded, refused]);
    return { ...elapsed, body };
  } finally {
    page.off('request', onRequest);
    page.off('dialog', onDialog);
    reloaded.catch(() => {});
    refused.catch(() => {});
  }
}

try {
  const apiPort = await freePort();
  const apiBase = `http://127.0.0.1:${apiPort}/api`;
  const appServer = await serveStatic(buildApp(path.join(work, 'app'), apiBase));
  cleanups.push(() => new Promise((resolve) => appServer.close(resolve)));
  const origin = `http://127.0.0.1:${appServer.address().port}`;
  const office = await startBackoffice(binary, path.join(work, 'bench.db'), apiPort, origin);
  cleanups.push(() => stopBackoffice(office));
  const { token, restaurantId } = await login(apiBase);
  const seeded = await bulkFromNode(apiBase, token, menuBody(SCREEN_ITEMS, restaurantId));
  const screenRows = seeded.count + 7; // the demo menu's seven items stay

  const csv = makeCsv(ROWS);
  const readingScript = await buildReadingScript();
  const browser = await launchChromium();
  cleanups.push(() => browser.close());
  const page = await browser.newPage();
  await signIn(page, origin);
  await openMenu(page);

  const screen = await measureScreen(page, screenRows);
  const menuJson = await (await fetch(`${apiBase}/menu-items?restaurantId=${restaurantId}`, { headers: { Authorization: `Bearer ${token}` } })).text();
  const plain = await measurePlainTable(page, menuJson);

  const reading = await measureReading(page, csv, readingScript);
  const wizard = await measureWizard(page, csv);
  await chooseFile(page, makeCsv(IMPORT_ROWS), IMPORT_ROWS);
  const imported = await measureImport(page, IMPORT_ROWS);
  const cpuBefore = cpuMs(office.pid);
  const direct = await bulkFromNode(apiBase, token, imported.body);
  const serviceCpu = cpuMs(office.pid) - cpuBefore;

  console.log(`CSV of ${ROWS} rows, ${(Buffer.byteLength(csv) / 1024).toFixed(0)} KB; menu screen with ${screenRows} items; median of ${RUNS}`);
  console.log('');
  console.log('measure                                         app          baseline');
  console.log(`parse + map ${ROWS} rows (${reading.rows} import rows)        ${ms(median(reading.app)).padEnd(12)} ${ms(median(reading.bare))} (bare split on line ends and commas)`);
  console.log(`wizard: file chosen to mapping view on screen     ${ms(median(wizard)).padEnd(12)} -`);
  console.log(`online import of ${IMPORT_ROWS} rows, click to result view ${ms(imported.ms).padEnd(12)} ${ms(direct.ms)} (same body from Node, the service alone)`);
  console.log(`  of which the bulk request in the page (resource timing, preflight included): ${ms(imported.callMs)}`);
  console.log(`  the service's CPU time for that call: ${serviceCpu} ms (clock ticks of 10 ms)`);
  console.log(`menu screen: answer arrived to table painted      ${ms(median(screen.first)).padEnd(12)} ${ms(median(plain))} (all rows as plain HTML)`);
  console.log(`menu screen: answer arrived to all rows painted   ${ms(median(screen.all)).padEnd(12)} ${ms(median(plain))} (all rows as plain HTML)`);
  console.log('');
  console.log(`load average at the end: ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')} on ${(await import('node:os')).cpus().length} cores`);
  console.log(`import result: "${imported.text}"`);
  console.log(`goals: parse + map <= ${GOAL_PARSE_MS} ms: ${median(reading.app) <= GOAL_PARSE_MS ? 'met' : 'not met'}; ` +
    `service stores ${IMPORT_ROWS} items <= ${GOAL_IMPORT_MS} ms: ${direct.ms <= GOAL_IMPORT_MS ? 'met' : 'not met'}; ` +
    `table paint <= ${GOAL_RENDER_MS} ms: ${median(screen.first) <= GOAL_RENDER_MS ? 'met' : 'not met'}`);
  console.log(`all runs (ms): parse ${reading.app.map((v) => v.toFixed(0)).join(' ')}; wizard ${wizard.map((v) => v.toFixed(0)).join(' ')}; screen ${screen.first.map((v) => v.toFixed(0)).join(' ')} / all ${screen.all.map((v) => v.toFixed(0)).join(' ')}`);
} catch (error) {
  console.error(error);
  process.exitCode = 1;
} finally {
  await cleanup();
}
