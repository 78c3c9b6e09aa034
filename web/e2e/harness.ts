// Shared pieces of the browser tests: the real back-office on a fresh demo database, Debian's
// Chromium, and signing in. A test file typically does:
//
//   const live = liveSuite();
//   test('...', async () => { const page = await openApp(live.browser); await signIn(page, DEMO.staff); ... });
//
// The app under test is built once per run (globalSetup.ts) with its API base pointing at
// `inject('backofficePort')`, so only one back-office runs at a time; the files run in series.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, inject } from 'vitest';

const REPO_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

export const DEMO_PASSWORD = 'demo1234';

export const DEMO = {
  superAdmin: { email: 'super@plovani.demo', password: DEMO_PASSWORD },
  admin: { email: 'admin@plovani.demo', password: DEMO_PASSWORD },
  staff: { email: 'staff@plovani.demo', password: DEMO_PASSWORD },
} as const;

export interface Credentials {
  email: string;
  password: string;
}

/** The back-office executable: PLOVANI_BACKOFFICE_BIN, else PLOVANI_BUILD_DIR/bin, else the dev build. */
export function backofficeBinary(): string {
  if (process.env.PLOVANI_BACKOFFICE_BIN) return process.env.PLOVANI_BACKOFFICE_BIN;
  const buildDir = process.env.PLOVANI_BUILD_DIR || path.join(REPO_DIR, 'build-backoffice');
  return path.join(buildDir, 'bin', 'plovani-backoffice');
}

/** Where the built app is served (http://127.0.0.1:PORT); also the origin the service must allow. */
export function appOrigin(): string {
  return inject('appOrigin');
}

export interface Backoffice {
  /** The API base the app was built with, ending in /api. */
  apiBase: string;
  dbPath: string;
  process: ChildProcess;
  /** Stops this service (by its PID) and removes its database. */
  stop(): Promise<void>;
}

/**
 * Starts the real back-office with a fresh demo database on the port the app was built for, or
 * again on the database of an earlier one (`dbPath`), which then stays that one's to remove.
 */
export async function startBackoffice(extraArgs: string[] = [], existingDb?: string): Promise<Backoffice> {
  const bin = backofficeBinary();
  if (!existsSync(bin)) throw new Error(`back-office executable not found at ${bin}`);
  const port = inject('backofficePort');
  const dir = existingDb ? null : await mkdtemp(path.join(tmpdir(), 'plovani-e2e-db-'));
  const dbPath = existingDb ?? path.join(dir!, 'pos.db');
  const child = spawn(
    bin,
    ['serve', '--db', dbPath, '--port', String(port), '--origins', appOrigin(), '--demo', ...extraArgs],
    { stdio: ['ignore', 'pipe', 'pipe'] },
  );
  let output = '';
  await new Promise<void>((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`back-office did not start:\n${output}`)), 20_000);
    const onData = (chunk: Buffer) => {
      output += chunk.toString();
      if (/listening on http:\/\/127\.0\.0\.1:\d+/.test(output)) {
        clearTimeout(timer);
        resolve();
      }
    };
    child.stdout!.on('data', onData);
    child.stderr!.on('data', (chunk: Buffer) => (output += chunk.toString()));
    child.once('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`back-office exited with ${code}:\n${output}`));
    });
  });
  const exited = new Promise<void>((resolve) => child.once('exit', () => resolve()));
  return {
    apiBase: `http://127.0.0.1:${port}/api`,
    dbPath,
    process: child,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        process.kill(child.pid!, 'SIGTERM');
        const killer = setTimeout(() => child.exitCode === null && process.kill(child.pid!, 'SIGKILL'), 5_000);
        await exited;
        clearTimeout(killer);
      }
      if (dir) await rm(dir, { recursive: true, force: true });
    },
  };
}

export const CHROMIUM_ARGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function launchBrowser(): Promise<Browser> {
  return chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_ARGS });
}

/** The back-office and browser a test file runs against: set before its first test, stopped after its last. */
export interface LiveSuite {
  /** A test may put a fresh back-office here; the one here at the end is stopped. */
  office: Backoffice;
  readonly browser: Browser;
}

/** Starts the back-office (with `extraArgs`) and Chromium before the file's tests and stops both after them. */
export function liveSuite(extraArgs: string[] = []): LiveSuite {
  const suite = {} as { office: Backoffice; browser: Browser };
  beforeAll(async () => {
    suite.office = await startBackoffice(extraArgs);
    suite.browser = await launchBrowser();
  });
  afterAll(async () => {
    await suite.browser?.close();
    await suite.office?.stop();
  });
  return suite;
}

/** A fresh context (empty local storage and IndexedDB) with the app open at `hash` (e.g. '#/pos'). */
export async function openApp(browser: Browser, hash = ''): Promise<Page> {
  const context: BrowserContext = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${appOrigin()}/${hash}`);
  return page;
}

/** The route part of the page's address, e.g. '/pos'. */
export function routeOf(page: Page): string {
  const hash = new URL(page.url()).hash.replace(/^#/, '');
  return hash === '' ? '/' : hash;
}

/** Waits until the app shows the given route. */
export async function waitForRoute(page: Page, route: string): Promise<void> {
  await page.waitForFunction((r) => (window.location.hash.replace(/^#/, '') || '/') === r, route);
}

/** Fills and sends the sign-in form (the app must be on its sign-in screen). */
export async function signIn(page: Page, who: Credentials): Promise<void> {
  await page.getByLabel('Email Address').fill(who.email);
  await page.getByLabel('Password').fill(who.password);
  await page.getByRole('button', { name: 'Sign In' }).click();
}

/** Signs in and waits for the shell to be in the page (a screen may cover it, as the order screen's table picker does). */
export async function signInAndWait(page: Page, who: Credentials): Promise<void> {
  await page.waitForURL(/#\/login$/);
  await signIn(page, who);
  await page.getByRole('button', { name: 'Logout Account' }).waitFor({ state: 'attached' });
}
