#!/usr/bin/env node
// Prints the built script and style sheet sizes, raw and brotli -q 11 (the host embeds them
// brotli-compressed). Builds into a temporary folder unless a built dist folder is given:
//   node bench/web/bundle-size.mjs [DIST_DIR]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const GOAL_KB = 250;
const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../web');

let dist = process.argv[2];
let temp = null;
if (!dist) {
  temp = mkdtempSync(path.join(tmpdir(), 'plovani-bench-web-'));
  dist = temp;
  const built = spawnSync(
    process.execPath,
    [path.join(webDir, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', dist, '--emptyOutDir', '--logLevel', 'error'],
    { cwd: webDir, stdio: 'inherit' },
  );
  if (built.status !== 0) process.exit(built.status ?? 1);
}

function brotliSize(file) {
  const out = spawnSync('brotli', ['-q', '11', '-c', file], { maxBuffer: 64 << 20 });
  if (out.status !== 0) throw new Error(`brotli failed on ${file}: ${out.stderr}`);
  return out.stdout.length;
}

const assets = path.join(dist, 'assets');
const files = readdirSync(assets).filter((f) => /^index-[0-9a-z]+\.(js|css)$/.test(f)).sort();
const kb = (n) => (n / 1024).toFixed(1).padStart(8);
let totalRaw = 0;
let totalBr = 0;
console.log('file                         raw KB  brotli KB');
for (const f of files) {
  const full = path.join(assets, f);
  const raw = readFileSync(full).length;
  const br = brotliSize(full);
  totalRaw += raw;
  totalBr += br;
  console.log(`${f.padEnd(26)} ${kb(raw)}   ${kb(br)}`);
}
console.log(`${'JS + CSS'.padEnd(26)} ${kb(totalRaw)}   ${kb(totalBr)}`);
console.log(`goal: JS + CSS <= ${GOAL_KB} KB brotli; now ${(totalBr / 1024 / GOAL_KB * 100).toFixed(0)} % of it`);
if (temp) rmSync(temp, { recursive: true, force: true });
