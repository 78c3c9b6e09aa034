// How long after an offline bill is shown the order survives a kill -9 of the desktop host and
// its WebKit processes: the real web application in the host's window, the real back-office.
//   node bench/host/bill_keep.mjs [build dir] [trials per delay] [delays ms] [how: service|platform]
// Each trial: a fresh back-office database and web-view profile; the probe signs in online,
// goes offline (service: the back-office is killed; platform: the page is told the network is
// gone), places one order, and the whole process tree is killed -9 that long after the bill
// appeared. Then the back-office comes back and the program starts again: the order counts as
// kept when the back-office holds it within 40 s. Uses 127.0.0.1:8787 (the web build's fixed
// address). Needs a display; on none it starts a private Xvfb. Prints figures, asserts nothing.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { loadavg, tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { killTree, openDisplay, withDataIn } from './hostSession.mjs';

const build = resolve(process.argv[2] ?? 'build');
const trials = Number(process.argv[3] ?? 3);
const delays = (process.argv[4] ?? '0,100,300,600,1000').split(',').map(Number);
const how = process.argv[5] ?? 'service';
const probe = join(build, 'native/tests/window/plovani_window_probe');
const backofficeBin = join(build, 'bin/plovani-backoffice');
const api = 'http://127.0.0.1:8787/api';

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const ended = (child) => new Promise((r) => (child.exitCode !== null || child.signalCode !== null ? r() : child.once('exit', r)));

// A child whose output lines are handed to `onLine`.
function start(cmd, args, env, onLine) {
  const child = spawn(cmd, args, { env, stdio: ['ignore', 'pipe', 'ignore'] });
  createInterface({ input: child.stdout }).on('line', onLine);
  return child;
}

import { connect } from 'node:net';
const portTaken = () =>
  new Promise((r) => {
    const socket = connect(8787, '127.0.0.1');
    socket.once('connect', () => (socket.destroy(), r(true)));
    socket.once('error', () => r(false));
  });

// Others' tests use the same fixed port: wait for it to be free, and start again when one of
// them took it between the look and the bind.
async function startBackoffice(db, env) {
  for (const end = Date.now() + 300000; Date.now() < end; await sleep(500)) {
    if (await portTaken()) continue;
    let ready;
    const listening = new Promise((r) => (ready = r));
    const child = start(backofficeBin, ['serve', '--db', db, '--host', '127.0.0.1', '--port', '8787', '--demo'], env, (line) => {
      if (line.includes('listening on')) ready();
    });
    if (await Promise.race([listening.then(() => true), ended(child).then(() => false)])) return child;
  }
  throw new Error('127.0.0.1:8787 stayed taken for 5 minutes');
}

async function serviceOrders() {
  const login = await fetch(`${api}/auth/login`, {
    method: 'POST',
    headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ email: 'admin@plovani.demo', password: 'demo1234' }),
  }).then((r) => r.json());
  const token = login.access_token ?? login.token;
  return fetch(`${api}/orders?restaurantId=${login.user.restaurantId}`, { headers: { authorization: `Bearer ${token}` } }).then((r) =>
    r.json(),
  );
}

// One trial; 'kept', 'lost', or why it could not run.
async function trial(env, root, delay) {
  const db = join(root, 'backoffice.db');
  let backoffice = await startBackoffice(db, env);
  let billed = false;
  let driver = null;
  const bill = start(probe, ['bill', how], env, (line) => {
    if (line === 'CUT_READY') {
      backoffice.kill('SIGKILL');
    } else if (line.startsWith('BILL_SHOWN ')) {
      billed = true;
      setTimeout(() => killTree(bill.pid), delay);
    } else if (line.startsWith('DRIVER ')) {
      driver = line.slice(7);
    }
  });
  await ended(bill);
  backoffice.kill('SIGKILL');
  await ended(backoffice);
  if (!billed) return `no bill: ${driver}`;

  backoffice = await startBackoffice(db, env);
  const headers = [];
  const again = start(probe, ['header', '-'], env, (line) => {
    if (line.startsWith('HEADER ')) headers.push(line.slice(7) || '-');
  });
  let outcome = 'lost';
  const end = Date.now() + 40000;
  while (Date.now() < end) {
    const orders = await serviceOrders();
    if (orders.length > 0) {
      outcome = orders.length === 1 ? 'kept' : `kept ${orders.length} times`;
      break;
    }
    await sleep(200);
  }
  again.kill('SIGTERM');
  await ended(again);
  // Kept on the disk but not sent is another fault than lost.
  if (outcome === 'lost' && headers.some((h) => h.includes('pending'))) outcome = 'waiting but not sent within 40 s';
  if (process.env.BILL_KEEP_TRACE) console.log(`    header after the restart: ${headers.join(' / ')}`);
  backoffice.kill('SIGTERM');
  await ended(backoffice);
  return outcome;
}

const { env, close } = await openDisplay('1920x1080x24');
const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`offline order kept after kill -9 of the host and its web processes, offline by ${how} (${trials} trials per delay)`);
console.log(`load average at start: ${load()}`);
try {
  for (const delay of delays) {
    const outcomes = [];
    for (let i = 0; i < trials; i++) {
      const root = mkdtempSync(join(tmpdir(), 'plovani-bill-keep-'));
      const trialEnv = withDataIn(env, root);
      try {
        outcomes.push(await trial(trialEnv, root, delay));
      } finally {
        rmSync(root, { recursive: true, force: true });
      }
    }
    const kept = outcomes.filter((o) => o === 'kept').length;
    const odd = outcomes.filter((o) => o !== 'kept' && o !== 'lost');
    console.log(`  killed ${String(delay).padStart(5)} ms after the bill: kept ${kept}/${trials}${odd.length ? `  (${odd.join('; ')})` : ''}`);
  }
  console.log(`load average at end: ${load()}`);
} finally {
  close();
}
