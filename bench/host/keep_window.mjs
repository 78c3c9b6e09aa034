// How long after a write the host's web storage survives a kill -9 of the program and its
// WebKit processes: local storage and IndexedDB (a readwrite transaction awaited to complete).
//   node bench/host/keep_window.mjs [build dir] [trials per delay] [delays ms, comma-separated]
//                                   [kinds: local,idb]
// Each trial is one run of the window probe's bare storage page: it reports what the run before
// kept, writes a fresh tag and says so; the whole process tree is then killed -9 after the
// delay. The next run (or a closing read-only run) tells whether that tag reached the disk.
// Needs a display; on none it starts a private Xvfb. Prints figures, asserts nothing.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir, loadavg } from 'node:os';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { killTree, openDisplay, withDataIn } from './hostSession.mjs';

const build = resolve(process.argv[2] ?? 'build');
const trials = Number(process.argv[3] ?? 5);
const delays = (process.argv[4] ?? '0,100,300,500,700,1000').split(',').map(Number);
const kinds = (process.argv[5] ?? 'local,idb').split(',');
const probe = join(build, 'native/tests/window/plovani_window_probe');
const work = mkdtempSync(join(tmpdir(), 'plovani-keep-'));

// One run: SEEN is what the previous run left; with a delay, kill -9 the tree that long after
// WRITTEN. Resolves { seen, written, tree } once the probe has ended.
function run(env, kindAndTag, delay) {
  return new Promise((done) => {
    const child = spawn(probe, ['keep', kindAndTag], { env, stdio: ['ignore', 'pipe', 'ignore'] });
    const result = { seen: null, written: null, tree: 0 };
    createInterface({ input: child.stdout }).on('line', (line) => {
      if (line.startsWith('SEEN ')) result.seen = JSON.parse(line.slice(5));
      if (line.startsWith('WRITTEN ')) {
        result.written = JSON.parse(line.slice(8));
        if (delay === null) return;
        setTimeout(() => (result.tree = killTree(child.pid)), delay);
      }
    });
    child.once('exit', () => setTimeout(() => done(result), 50));
  });
}

const display = await openDisplay('1280x800x24');
const env = withDataIn(display.env, work);

const load = () => loadavg().map((l) => l.toFixed(2)).join(' ');
console.log(`storage kept after kill -9 of the host and its web processes (${trials} trials per delay)`);
console.log(`load average at start: ${load()}`);
let durability = null;
try {
  for (const kind of kinds) {
    for (const delay of delays) {
      let kept = 0;
      let processes = 0;
      for (let i = 0; i < trials; i++) {
        const tag = `${kind}-${delay}-${i}-${Date.now()}`;
        const written = await run(env, `${kind}:${tag}`, delay);
        processes = Math.max(processes, written.tree);
        if (kind === 'idb' && written.written) durability = written.written.durability;
        const after = await run(env, 'read:-', null);
        if (after.seen?.[kind] === tag) kept++;
      }
      console.log(`  ${kind.padEnd(5)} killed ${String(delay).padStart(5)} ms after the write: kept ${kept}/${trials}  (${processes} processes killed)`);
    }
  }
  console.log(`IndexedDB transaction durability as the page saw it: ${JSON.stringify(durability)}`);
  console.log(`load average at end: ${load()}`);
} finally {
  display.close();
  rmSync(work, { recursive: true, force: true });
}
