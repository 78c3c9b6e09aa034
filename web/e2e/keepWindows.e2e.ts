// Two windows of one terminal writing offline changes while a third replays the queue: every
// change reaches the service once, in each of twenty runs.
import type { Page } from 'playwright-core';
import { expect, test } from 'vitest';
import { appOrigin, DEMO, signInAndWait } from './harness';
import { addTableOnFloor, openFloor } from './floorSteps';
import { queueLength, serviceSuite, serviceTables } from './posSteps';

const live = serviceSuite(DEMO.admin);
const RUNS = 20;
const PER_WINDOW = 2;
const QUEUED_BEFORE = 30;

/** Entries already waiting when the run starts, put in the terminal's queue after what it holds. */
function queueCategories({ names, restaurantId }: { names: string[]; restaurantId: string }) {
  return new Promise<void>((resolve, reject) => {
    const opening = indexedDB.open('plovani-offline');
    opening.onerror = () => reject(opening.error);
    opening.onsuccess = () => {
      const db = opening.result;
      const tx = db.transaction(['queue'], 'readwrite');
      const store = tx.objectStore('queue');
      const last = store.openCursor(null, 'prev');
      last.onsuccess = () => {
        let seq = last.result ? Number(last.result.key) : 0;
        for (const name of names) {
          const id = crypto.randomUUID();
          store.put({ id: crypto.randomUUID(), type: 'CREATE_CATEGORY', payload: { id, name, restaurantId }, timestamp: new Date().toISOString() }, (seq += 1));
        }
      };
      tx.oncomplete = () => (db.close(), resolve());
      tx.onerror = () => reject(tx.error);
    };
  });
}

/** A second window of the same terminal whose calls never get an answer: it works offline. */
async function cutOffWindow(replayer: Page): Promise<Page> {
  const page = await replayer.context().newPage();
  await page.route(/\/api\//, (route) => route.abort('connectionrefused'));
  await page.goto(`${appOrigin()}/#/tables`);
  await page.getByRole('heading', { name: 'Floor Management' }).waitFor();
  await page.getByText('Offline Mode').waitFor();
  return page;
}

async function categoryNames(): Promise<string[]> {
  return (await live.service.get<Array<{ name: string }>>(`/categories?restaurantId=${live.service.restaurantId}`)).map((c) => c.name);
}

test(`two windows writing while a third replays: nothing lost in ${RUNS} runs`, { timeout: 900_000 }, async () => {
  const context = await live.browser.newContext();
  const replayer = await context.newPage();
  await replayer.goto(`${appOrigin()}/`);
  await signInAndWait(replayer, DEMO.admin);
  await openFloor(replayer);
  const [a, b] = [await cutOffWindow(replayer), await cutOffWindow(replayer)];

  for (let run = 0; run < RUNS; run += 1) {
    const categories = Array.from({ length: QUEUED_BEFORE }, (_, i) => `keep r${run} c${i}`);
    await replayer.evaluate(queueCategories, { names: categories, restaurantId: live.service.restaurantId });
    const sync = replayer.getByRole('button', { name: /^Sync \(\d+ pending\)$/ });
    await sync.click({ force: true });
    const tables = { a: [] as string[], b: [] as string[] };
    await Promise.all(
      (['a', 'b'] as const).map(async (side) => {
        const page = side === 'a' ? a : b;
        for (let i = 0; i < PER_WINDOW; i += 1) {
          const label = `k${run}${side}${i}`;
          await addTableOnFloor(page, label);
          tables[side].push(label);
        }
      }),
    );
    // Whatever the running replay did not reach is sent by the next.
    await expect
      .poll(async () => {
        const left = await queueLength(replayer);
        if (left > 0 && (await sync.count()) > 0 && (await sync.isEnabled())) await sync.click({ force: true });
        return left;
      }, { timeout: 60_000, interval: 500 })
      .toBe(0);
    const numbers = (await serviceTables(live.service)).map((t) => t.number);
    for (const label of [...tables.a, ...tables.b]) expect(numbers.filter((n) => n === label), `run ${run}: ${label}`).toHaveLength(1);
    const names = await categoryNames();
    for (const name of categories) expect(names.filter((n) => n === name), `run ${run}: ${name}`).toHaveLength(1);
  }
  await context.close();
});
