// What the host benches share: a display to run on, a fresh data folder per run, and killing
// the host with every WebKit process below it.
import { spawn } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

function startXvfb(screen) {
  return new Promise((done, fail) => {
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', screen, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'ignore', 'pipe'],
    });
    xvfb.stdio[3].once('data', (d) => done({ xvfb, display: `:${String(d).trim()}` }));
    xvfb.once('exit', () => fail(new Error('Xvfb did not start')));
  });
}

// The environment the host runs in: the caller's display, or a private Xvfb when there is none.
// `close` stops that Xvfb.
export async function openDisplay(screen) {
  const env = { ...process.env, GSETTINGS_BACKEND: 'memory' };
  if (env.DISPLAY) return { env, close: () => {} };
  const { xvfb, display } = await startXvfb(screen);
  env.DISPLAY = display;
  return { env, close: () => xvfb.kill() };
}

// `env` with the web view's data and cache kept below `root`.
export const withDataIn = (env, root) => ({ ...env, XDG_DATA_HOME: join(root, 'data'), XDG_CACHE_HOME: join(root, 'cache') });

// Every process below `root`, read from /proc.
function descendants(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  const found = [];
  const walk = (pid) => (children.get(pid) ?? []).forEach((c) => (found.push(c), walk(c)));
  walk(root);
  return found;
}

// kill -9 `pid` and every process below it; returns how many there were.
export function killTree(pid) {
  const tree = [pid, ...descendants(pid)];
  for (const p of tree) {
    try {
      process.kill(p, 'SIGKILL');
    } catch {
      // already gone
    }
  }
  return tree.length;
}
