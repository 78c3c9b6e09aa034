// Builds the app once against a back-office port chosen now, serves it on loopback and hands
// both addresses to the test files, each of which starts its own back-office on that port.
import { spawn } from 'node:child_process';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import type { TestProject } from 'vitest/node';
import { serveStatic } from './staticServer';

declare module 'vitest' {
  export interface ProvidedContext {
    appOrigin: string;
    backofficePort: number;
  }
}

const WEB_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address() as { port: number };
      s.close(() => resolve(port));
    });
  });
}

function buildApp(outDir: string, apiBase: string): Promise<void> {
  return new Promise((resolve, reject) => {
    const child = spawn(
      process.execPath,
      [path.join(WEB_DIR, 'node_modules/vite/bin/vite.js'), 'build', '--outDir', outDir, '--emptyOutDir', '--logLevel', 'warn'],
      { cwd: WEB_DIR, env: { ...process.env, VITE_API_BASE_URL: apiBase }, stdio: ['ignore', 'inherit', 'inherit'] },
    );
    child.once('error', reject);
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`vite build exited with ${code}`))));
  });
}

export default async function setup(project: TestProject) {
  const backofficePort = await freePort();
  const outDir = await mkdtemp(path.join(tmpdir(), 'plovani-e2e-app-'));
  await buildApp(outDir, `http://127.0.0.1:${backofficePort}/api`);
  const server = await serveStatic(outDir);
  project.provide('appOrigin', server.origin);
  project.provide('backofficePort', backofficePort);
  return async () => {
    await server.close();
    await rm(outDir, { recursive: true, force: true });
  };
}
