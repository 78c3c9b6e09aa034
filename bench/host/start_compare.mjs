// Start-up and memory of the shipped host against Debian's Chromium in app mode, on the same
// built web application, in one run under one display. Prints figures, asserts nothing.
//
//   node bench/host/start_compare.mjs <build dir> [rounds] [earlier host binary]  (needs DISPLAY)
//
// "App-ready" is the moment the page makes its first request to the back-office (the sign-in
// page reading the support number), seen by a stand-in listener at the back-office address the
// web build talks to. Memory is the summed PSS and RSS of every process of the contender's
// session 3 s after that. Contenders alternate, so the machine's load falls on both alike.
// A third run per round, the window probe around the same host library, gives the breakdown.

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, resolve } from 'node:path';

const build = resolve(process.argv[2] ?? 'build');
const rounds = Number(process.argv[3] ?? 7);
// Another build of the host (an earlier commit), started in the same rounds as a third contender.
const earlier = process.argv[4] ? resolve(process.argv[4]) : null;
const holdMs = 3000;
const root = resolve(new URL('../..', import.meta.url).pathname);
const dist = join(root, 'dist');
const chromiumFlags = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

if (!process.env.DISPLAY) {
  console.error('start_compare: needs a display (bench/host/run.sh starts one)');
  process.exit(2);
}

const now = () => performance.timeOrigin + performance.now();
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

// The stand-in back-office: notes the first request of the current run, answers everything.
let waiting = null;
const backoffice = createServer((req, res) => {
  const at = now();
  if (waiting) {
    const { resolve: done } = waiting;
    waiting = null;
    done(at);
  }
  res.writeHead(req.method === 'OPTIONS' ? 204 : 200, {
    'Access-Control-Allow-Origin': req.headers.origin ?? '*',
    'Access-Control-Allow-Headers': '*',
    'Access-Control-Allow-Methods': 'GET, POST, PUT, DELETE, OPTIONS',
    'Content-Type': 'application/json',
  });
  res.end(req.method === 'OPTIONS' ? undefined : '{}');
});
// Tests of this machine may hold the address for a while (the host's order-road test): wait.
for (let attempt = 0; ; attempt++) {
  const error = await new Promise((ok) => {
    backoffice.once('error', ok);
    backoffice.listen(8787, '127.0.0.1', () => ok(null));
  });
  if (!error) break;
  if (error.code !== 'EADDRINUSE' || attempt === 120) {
    console.error(`start_compare: cannot listen on 127.0.0.1:8787, the back-office address of the web build (${error.code})`);
    process.exit(2);
  }
  if (attempt === 0) console.log('127.0.0.1:8787 is in use; waiting for it to be free');
  await sleep(1000);
}

// dist/ over loopback for Chromium, with the host's fallback to index.html.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.svg': 'image/svg+xml' };
const files = new Map();
for (const name of ['index.html', ...readdirSync(join(dist, 'assets')).map((f) => `assets/${f}`), ...readdirSync(dist).filter((f) => extname(f) && f !== 'index.html')]) {
  files.set(`/${name}`, readFileSync(join(dist, name)));
}
const pages = createServer((req, res) => {
  const path = new URL(req.url, 'http://x').pathname;
  const key = files.has(path) ? path : '/index.html';
  res.writeHead(200, { 'Content-Type': types[extname(key)] ?? 'text/html' });
  res.end(files.get(key));
});
await new Promise((ok) => pages.listen(0, '127.0.0.1', ok));
const pagesUrl = `http://127.0.0.1:${pages.address().port}/index.html`;

function procStat(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
    return { sid: Number(fields[3]) };
  } catch {
    return null;
  }
}

// Every process of the session the contender leads: its helpers, crash handlers included.
function sessionPids(sid) {
  return readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).filter((p) => procStat(p)?.sid === sid);
}

// User and system CPU seconds of the session so far: the work done, whatever the load.
function cpuSeconds(sid) {
  let ticks = 0;
  for (const pid of sessionPids(sid)) {
    try {
      const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // ended in between
    }
  }
  return ticks / 100;
}

function memory(sid) {
  let pss = 0;
  let rss = 0;
  const per = [];
  for (const pid of sessionPids(sid)) {
    try {
      const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8');
      const kb = (k) => Number(new RegExp(`^${k}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? 0);
      const comm = readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      pss += kb('Pss');
      rss += kb('Rss');
      per.push({ comm, pss: kb('Pss') });
    } catch {
      // ended in between
    }
  }
  return { pss: pss / 1024, rss: rss / 1024, per };
}

async function stopSession(child) {
  const sid = child.pid;
  for (const pid of sessionPids(sid)) {
    try { process.kill(pid, 'SIGTERM'); } catch { /* gone */ }
  }
  for (let i = 0; i < 40 && sessionPids(sid).length; i++) await sleep(50);
  for (const pid of sessionPids(sid)) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
  }
  if (child.exitCode === null && child.signalCode === null) await new Promise((r) => child.once('exit', r));
}

function firstRequest(timeoutMs) {
  return new Promise((ok, fail) => {
    const timer = setTimeout(() => { waiting = null; fail(new Error('no back-office request within 30 s')); }, timeoutMs);
    waiting = { resolve: (at) => { clearTimeout(timer); ok(at); } };
  });
}

// One start of a contender on a fresh profile: milliseconds to app-ready and memory after.
async function startOnce(kind) {
  const profile = mkdtempSync(join(tmpdir(), `plovani-start-${kind}-`));
  const env = { ...process.env, GSETTINGS_BACKEND: 'memory' };
  let command;
  let args;
  if (kind === 'chromium') {
    command = '/usr/bin/chromium';
    args = [...chromiumFlags, `--user-data-dir=${profile}`, '--window-size=1400,900', `--app=${pagesUrl}`];
  } else {
    command = { plovani: join(build, 'bin/plovani'), earlier, probe: join(build, 'native/tests/window/plovani_window_probe') }[kind];
    args = kind === 'probe' ? ['marks', '-'] : [];
    Object.assign(env, { XDG_DATA_HOME: join(profile, 'data'), XDG_CACHE_HOME: join(profile, 'cache') });
  }
  const ready = firstRequest(30000);
  const t0 = now();
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', 'pipe', 'ignore'] });
  let out = '';
  child.stdout.on('data', (d) => { out += d; });
  let result;
  try {
    const at = await ready;
    result = { ms: at - t0, t0, cpu: cpuSeconds(child.pid) };
    if (kind === 'probe') {
      for (let i = 0; i < 100 && !out.includes('MARKS '); i++) await sleep(50);
      const line = out.split('\n').find((l) => l.startsWith('MARKS '));
      result.marks = line ? JSON.parse(line.slice(6)) : null;
    } else {
      await sleep(holdMs);
      result.mem = memory(child.pid);
    }
  } finally {
    await stopSession(child);
    rmSync(profile, { recursive: true, force: true });
  }
  return result;
}

const contenders = earlier ? ['plovani', 'chromium', 'earlier'] : ['plovani', 'chromium'];
const runs = { plovani: [], chromium: [], earlier: [], probe: [] };
for (let round = 0; round < rounds; round++) {
  const order = contenders.map((_, i) => contenders[(i + round) % contenders.length]);
  for (const kind of [...order, 'probe']) {
    runs[kind].push(await startOnce(kind));
    await sleep(300);
  }
  const last = (k) => runs[k].at(-1);
  console.log(`round ${round + 1}: ` + contenders.map((k) => `${k} ${last(k).ms.toFixed(0)} ms ${last(k).mem.pss.toFixed(0)} MiB PSS`).join(', ') +
    `, probe ${last('probe').ms.toFixed(0)} ms`);
}

// Where the host's time goes, from the probe runs: medians of each step's end after spawn.
const steps = [
  ['main', 'main() entered'],
  ['loopStarted', 'event loop running (window and view built)'],
  ['loadStarted', 'page load started'],
  ['timeOrigin', 'web process navigating (page timeOrigin)'],
  ['windowMapped', 'window shown (mapped)'],
  ['pageServed', 'index.html served (host side)'],
  ['pageResponseEnd', 'index.html received (page side)'],
  ['styleServed', 'style sheet served'],
  ['scriptServed', 'script served'],
  ['domInteractive', 'document parsed'],
  ['first-paint', 'first paint'],
  ['domContentLoaded', 'script evaluated (DOMContentLoaded)'],
  ['firstRender', 'first render into #root'],
  ['firstRequest', 'first back-office request'],
];
console.log(`\nhost start-up breakdown (window probe around the same host library, median of ${rounds}, ms after spawn, then since the line above):`);
const probeRuns = runs.probe.filter((r) => r.marks);
let previous = 0;
for (const [key, label] of steps) {
  const xs = probeRuns.filter((r) => typeof r.marks[key] === 'number').map((r) => r.marks[key] - r.t0);
  if (!xs.length) continue;
  const at = median(xs);
  console.log(`  ${label.padEnd(46)} ${at.toFixed(0).padStart(5)}  ${`+${(at - previous).toFixed(0)}`.padStart(6)}`);
  previous = at;
}

const stat = (kind, f) => median(runs[kind].map(f));
const p = { ms: stat('plovani', (r) => r.ms), pss: stat('plovani', (r) => r.mem.pss), rss: stat('plovani', (r) => r.mem.rss) };
const c = { ms: stat('chromium', (r) => r.ms), pss: stat('chromium', (r) => r.mem.pss), rss: stat('chromium', (r) => r.mem.rss) };
const fmt = (xs) => xs.map((x) => x.toFixed(0)).join(' ');
console.log(`\nplovani  per process (last run): ${runs.plovani.at(-1).mem.per.map((x) => `${x.comm} ${(x.pss / 1024).toFixed(0)}`).join(', ')} MiB PSS`);
console.log(`chromium per process (last run): ${runs.chromium.at(-1).mem.per.map((x) => `${x.comm} ${(x.pss / 1024).toFixed(0)}`).join(', ')} MiB PSS`);
const cpu = (kind) => (median(runs[kind].map((r) => r.cpu)) * 1000).toFixed(0);
console.log(`\nCPU time of all processes until app-ready, median: plovani ${cpu('plovani')} ms, chromium ${cpu('chromium')} ms` +
  (earlier ? `, earlier ${cpu('earlier')} ms` : '') + ` (load average now ${readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ')})`);
if (earlier) {
  const e = { ms: stat('earlier', (r) => r.ms), pss: stat('earlier', (r) => r.mem.pss), rss: stat('earlier', (r) => r.mem.rss) };
  console.log(`\nearlier host (${earlier}): app-ready median ${e.ms.toFixed(0)} ms (runs ${fmt(runs.earlier.map((r) => r.ms))}), ` +
    `PSS ${e.pss.toFixed(0)} MiB, RSS ${e.rss.toFixed(0)} MiB; its ratio to chromium ${(e.ms / c.ms).toFixed(2)}x`);
}
console.log(`\nplovani  app-ready ms: ${fmt(runs.plovani.map((r) => r.ms))}`);
console.log(`chromium app-ready ms: ${fmt(runs.chromium.map((r) => r.ms))}`);
console.log(`memory 3 s after app-ready, median: plovani PSS ${p.pss.toFixed(0)} MiB RSS ${p.rss.toFixed(0)} MiB; ` +
  `chromium PSS ${c.pss.toFixed(0)} MiB RSS ${c.rss.toFixed(0)} MiB (goal: plovani PSS <= 160 MB)`);
console.log(`PSS ratio plovani/chromium: ${(p.pss / c.pss).toFixed(2)}x, RSS ratio: ${(p.rss / c.rss).toFixed(2)}x`);
console.log(`app-ready median of ${rounds}: plovani ${p.ms.toFixed(0)} ms, chromium --app ${c.ms.toFixed(0)} ms; ` +
  `ratio plovani/chromium ${(p.ms / c.ms).toFixed(2)}x (goal <= 0.8x)`);

backoffice.close();
pages.close();
