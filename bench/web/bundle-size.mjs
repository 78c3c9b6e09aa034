#!/usr/bin/env node
// Prints the built scripts' and the style sheet's sizes, raw and brotli -q 11 (the host embeds
// them brotli-compressed): the first script and style sheet, which the start evaluates, apart
// from the screens' chunks, which load when a screen is first shown; then the chart library's
// share, against the same build with the chart library replaced by empty components. Builds into a temporary folder unless a built
// dist folder is given:
//   node bench/web/bundle-size.mjs [DIST_DIR]
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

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

function sizes(dir) {
  const assets = path.join(dir, 'assets');
  return readdirSync(assets)
    .filter((f) => /\.(js|css)$/.test(f))
    .sort((a, b) => Number(b.startsWith('index-')) - Number(a.startsWith('index-')) || a.localeCompare(b))
    .map((f) => ({ file: f, raw: readFileSync(path.join(assets, f)).length, br: brotliSize(path.join(assets, f)) }));
}

/** The same build with every chart component the screens import replaced by one that draws nothing. */
async function buildWithoutCharts(outDir) {
  const names = new Set();
  const scan = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) scan(full);
      else if (/\.tsx?$/.test(entry.name)) {
        for (const m of readFileSync(full, 'utf8').matchAll(/import\s*\{([^}]*)\}\s*from\s*'recharts'/g)) {
          for (const name of m[1].split(',')) if (name.trim()) names.add(name.trim().split(/\s+as\s+/)[0]);
        }
      }
    }
  };
  for (const folder of ['app', 'components', 'lib', 'pages', 'print', 'sync', 'store', 'api']) scan(path.join(webDir, folder));
  const stub = path.join(outDir, '..', 'recharts-stub.mjs');
  writeFileSync(stub, [...names].map((n) => `export const ${n} = () => null;`).join('\n') + '\n');
  const vite = await import(pathToFileURL(createRequire(path.join(webDir, 'package.json')).resolve('vite')).href);
  await vite.build({
    root: webDir,
    configFile: path.join(webDir, 'vite.config.ts'),
    logLevel: 'error',
    build: { outDir, emptyOutDir: true },
    resolve: { alias: { recharts: stub } },
  });
  return names.size;
}

const kb = (n) => (n / 1024).toFixed(1).padStart(8);
const total = (list, key) => list.reduce((sum, f) => sum + f[key], 0);
const full = sizes(dist);
const first = full.filter((f) => f.file.startsWith('index-'));
console.log('file                         raw KB  brotli KB');
for (const f of full) console.log(`${f.file.padEnd(26)} ${kb(f.raw)}   ${kb(f.br)}`);
console.log(`${'first script + CSS'.padEnd(26)} ${kb(total(first, 'raw'))}   ${kb(total(first, 'br'))}   (evaluated at start)`);
console.log(`${'JS + CSS'.padEnd(26)} ${kb(total(full, 'raw'))}   ${kb(total(full, 'br'))}   (${full.length} files)`);
console.log(`goal: JS + CSS <= ${GOAL_KB} KB brotli; now ${(total(full, 'br') / 1024 / GOAL_KB * 100).toFixed(0)} % of it`);

const bare = mkdtempSync(path.join(tmpdir(), 'plovani-bench-web-nocharts-'));
try {
  const count = await buildWithoutCharts(path.join(bare, 'dist'));
  const without = sizes(path.join(bare, 'dist'));
  const share = total(full, 'br') - total(without, 'br');
  console.log(`${'without the chart library'.padEnd(26)} ${kb(total(without, 'raw'))}   ${kb(total(without, 'br'))}   (${count} chart components stubbed)`);
  console.log(`${'chart library share'.padEnd(26)} ${kb(total(full, 'raw') - total(without, 'raw'))}   ${kb(share)}   (${(share / total(full, 'br') * 100).toFixed(0)} % of JS + CSS)`);
} finally {
  rmSync(bare, { recursive: true, force: true });
  if (temp) rmSync(temp, { recursive: true, force: true });
}
