// Start-up shared by the benches that drive the app in Chromium against the local back-office:
// the back-office binary, a scratch folder with its clean-up steps, the app built for an API base
// and served on loopback, the back-office on a free port, and Debian's Chromium.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { createServer as createNetServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = path.join(root, 'web');

const CHROMIUM_ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

/** PLOVANI_BACKOFFICE_BIN, else BUILD (default build), else build-backoffice; ends the run when there is none. */
export function backofficeBinary() {
  const binary = process.env.PLOVANI_BACKOFFICE_BIN
    || [path.join(root, process.env.BUILD || 'build', 'bin/plovani-backoffice'), path.join(root, 'build-backoffice/bin/plovani-backoffice')]
      .find((candidate) => existsSync(candidate));
  if (!binary) {
    console.error('no plovani-backoffice binary: build the back-office first (or set PLOVANI_BACKOFFICE_BIN)');
    process.exit(1);
  }
  return binary;
}

/** A scratch folder; `cleanup` runs the steps pushed on `cleanups` last first, the folder's removal last of all. */
export function scratch(name) {
  const work = mkdtempSync(path.join(tmpdir(), `plovani-bench-${name}-`));
  const cleanups = [() => rmSync(work, { recursive: true, force: true })];
  return {
    work,
    cleanups,
    async cleanup() {
      for (const step of cleanups.reverse()) await step();
    },
  };
}

export function freePort() {
  return new Promise((resolve, reject) => {
    const s = createNetServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

/** Builds the app into `outDir` with its API base set to `apiBase`. */
export function buildApp(outDir, apiBase) {
  const built = spawnSync(process.execPath,
    [path.join(webDir, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'error'],
    { cwd: webDir, env: { ...process.env, VITE_API_BASE_URL: apiBase }, stdio: 'inherit' });
  if (built.status !== 0) throw new Error('vite build failed');
  return outDir;
}

/** Serves a built app on a free loopback port; unknown paths get index.html. */
export function serveStatic(dir) {
  const index = readFileSync(path.join(dir, 'index.html'));
  const types = { '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png', '.svg': 'image/svg+xml' };
  const server = createServer((req, res) => {
    const file = path.join(dir, path.normalize(new URL(req.url, 'http://x').pathname));
    let body = index;
    let type = 'text/html';
    if (file.startsWith(dir + path.sep) && existsSync(file) && !file.endsWith(path.sep)) {
      try {
        body = readFileSync(file);
        type = types[path.extname(file)] ?? 'application/octet-stream';
      } catch {
        // a folder: answer with the page
      }
    }
    res.writeHead(200, { 'Content-Type': type });
    res.end(body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

/**
 * The back-office on `port` with a demo database at `dbPath`, once it says it is listening;
 * a large seeded database may need more than the default wait.
 */
export function startBackoffice(binary, dbPath, port, origin, startMs = 20_000) {
  const child = spawn(binary, ['serve', '--db', dbPath, '--port', String(port), '--origins', origin, '--demo'],
    { stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`back-office did not start:\n${output}`)), startMs);
    child.stdout.on('data', (chunk) => {
      output += chunk;
      if (/listening on http:\/\/127\.0\.0\.1:\d+/.test(output)) {
        clearTimeout(timer);
        resolve(child);
      }
    });
    child.stderr.on('data', (chunk) => (output += chunk));
    child.once('exit', (code) => reject(new Error(`back-office exited with ${code}:\n${output}`)));
  });
}

export async function stopBackoffice(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const exited = new Promise((resolve) => child.once('exit', resolve));
  process.kill(child.pid, 'SIGTERM');
  await exited;
}

export async function launchChromium() {
  const { chromium } = await import(path.join(webDir, 'node_modules/playwright-core/index.mjs'));
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}
