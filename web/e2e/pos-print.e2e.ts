import { execFile } from 'node:child_process';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { liveSuite } from './harness';
import { addItem, bill, openPos, pickTable } from './posSteps';

const run = promisify(execFile);
const MM_TO_PT = 72 / 25.4;

const live = liveSuite();
let page: Page;
let workDir: string;

beforeAll(async () => {
  workDir = await mkdtemp(path.join(tmpdir(), 'plovani-print-'));
  page = await openPos(live.browser);
  await pickTable(page, '3');
  await addItem(page, 'Paneer Tikka', 2);
  await addItem(page, 'Masala Chai');
  await page.getByRole('button', { name: 'Place Order' }).click();
  await bill(page).waitFor();
});

afterAll(async () => {
  if (workDir) await rm(workDir, { recursive: true, force: true });
});

/** Prints the open page to PDF and gives its text and the words' horizontal extent in points. */
async function printToPdf(name: string): Promise<{ text: string; left: number; right: number; pageWidth: number }> {
  const file = path.join(workDir, `${name}.pdf`);
  await writeFile(file, await page.pdf({ format: 'A4' }));
  const { stdout: raw } = await run('pdftotext', ['-layout', file, '-']);
  // The card's narrow column wraps long lines: compare texts with their blanks folded.
  const text = raw.replace(/\s+/g, ' ');
  const { stdout: bbox } = await run('pdftotext', ['-bbox', file, '-']);
  const pageWidth = Number(/<page width="([\d.]+)"/.exec(bbox)?.[1]);
  const words = [...bbox.matchAll(/<word xMin="([\d.]+)" yMin="[\d.]+" xMax="([\d.]+)"/g)];
  return {
    text,
    pageWidth,
    left: Math.min(...words.map((w) => Number(w[1]))),
    right: Math.max(...words.map((w) => Number(w[2]))),
  };
}

describe('printing the bill', () => {
  test('print media shows the card alone, 80 mm wide, buttons hidden and the print-only footer shown', async () => {
    await page.emulateMedia({ media: 'print' });
    // The screen's transitions settle before the print layout is read.
    await page.waitForFunction(() =>
      document.getAnimations().every((a) => a.playState !== 'running' || a.effect?.getComputedTiming().endTime === Infinity),
    );
    await expect
      .poll(() => page.evaluate(() => document.querySelector('.printable-bill')!.getBoundingClientRect().width))
      .toBeCloseTo((80 * 96) / 25.4, 0);
    const layout = await page.evaluate(() => {
      const card = document.querySelector('.printable-bill')!;
      const wrapper = document.querySelector('.printable-bill-wrapper')!;
      const visible = (el: Element | null) =>
        !!el && el.checkVisibility({ visibilityProperty: true, opacityProperty: false } as CheckVisibilityOptions);
      const byText = (text: string) =>
        [...document.querySelectorAll('button, p, h2')].find((el) => el.textContent?.trim() === text) ?? null;
      const wrapperStyle = getComputedStyle(wrapper);
      return {
        cardWidth: card.getBoundingClientRect().width,
        mmInPx: 96 / 25.4,
        wrapper: { position: wrapperStyle.position, top: wrapperStyle.top, left: wrapperStyle.left, zIndex: wrapperStyle.zIndex },
        printButton: visible(byText('Print Bill')),
        placeButton: visible(byText('Update Order') ?? byText('Place Order')),
        heading: visible(byText('Current Order')),
        printOnlyFooter: visible(byText('Powered by Plovani')),
        screenFooter: visible([...document.querySelectorAll('.printable-bill p')].find((p) => p.textContent === 'Thanks for visiting again!' && !p.closest('.print\\:block')) ?? null),
      };
    });
    expect(layout.cardWidth).toBeCloseTo(80 * layout.mmInPx, 0);
    expect(layout.wrapper).toEqual({ position: 'fixed', top: '0px', left: '0px', zIndex: '9999999' });
    expect(layout).toMatchObject({ printButton: false, placeButton: false, heading: false, printOnlyFooter: true, screenFooter: false });
  });

  test('the PDF holds the bill with its print-only footer and none of the screen', async () => {
    const pdf = await printToPdf('bill');
    for (const part of ['PLOVANI DEMO BISTRO', 'BILL NO: #', 'DRAFT / INVOICE', 'PANEER TIKKA', 'MASALA CHAI', 'NET AMOUNT', 'Thanks for visiting again!', 'Bill Printed:', 'Powered by Plovani']) {
      expect(pdf.text).toContain(part);
    }
    for (const part of ['Print Bill', 'Go Back', 'Complete Order', 'Current Order', 'Update Order', 'Select a Table', 'POS Order', 'Logout']) {
      expect(pdf.text).not.toContain(part);
    }
    // Every word lies inside one 80 mm column centred across the page.
    const column = 80 * MM_TO_PT;
    expect(pdf.right - pdf.left).toBeLessThanOrEqual(column);
    expect(pdf.right - pdf.left).toBeGreaterThan(column * 0.6);
    expect(pdf.left).toBeGreaterThanOrEqual((pdf.pageWidth - column) / 2 - 1);
    expect(pdf.right).toBeLessThanOrEqual((pdf.pageWidth + column) / 2 + 1);
  });

  test('a kitchen ticket prints without prices or totals', async () => {
    await page.emulateMedia({ media: 'screen' });
    await bill(page).getByRole('button', { name: 'Go Back' }).click();
    await page.getByTestId('cart-line').first().waitFor();
    await page.getByRole('button', { name: /^Table 3/ }).click();
    await pickTable(page, '3');
    await page.getByRole('button', { name: 'Print KOT' }).click();
    await bill(page).getByText('STATUS: KOT').waitFor();
    await page.emulateMedia({ media: 'print' });
    const pdf = await printToPdf('kot');
    expect(pdf.text).toContain('PANEER TIKKA');
    expect(pdf.text).toContain('Powered by Plovani');
    for (const part of ['NET AMOUNT', 'Subtotal', '₹', 'Print KOT', 'Go Back']) expect(pdf.text).not.toContain(part);
  });
});
