// Geometry checks of what a screen shows, run inside the page: every control reachable where
// it is drawn, every dialog on the window with its backdrop over all of it, no text out of
// its card or over the card's icons, no two table columns whose texts touch, and no money
// figure broken over two lines. Each returns the faults it found, as readable lines.
import type { Page } from 'playwright-core';

/** Controls and table cells beyond these many are sampled evenly (a long menu repeats one row). */
const LIMITS = { controls: 300, cells: 600 };

function pageFaults(limits: { controls: number; cells: number }): string[] {
  const faults: string[] = [];
  const W = window.innerWidth;
  const H = window.innerHeight;
  const name = (el: Element) => {
    const text = el.getAttribute('aria-label') || el.getAttribute('title') || el.getAttribute('placeholder') || el.textContent || '';
    return `<${el.tagName.toLowerCase()}> "${text.trim().replace(/\s+/g, ' ').slice(0, 40)}"`;
  };
  const drawn = new Map<Element, boolean>();
  const drawnWithAncestors = (el: Element | null): boolean => {
    if (!el) return true;
    const known = drawn.get(el);
    if (known !== undefined) return known;
    const s = getComputedStyle(el);
    const own = !(s.visibility === 'hidden' || s.display === 'none' || Number(s.opacity) < 0.05);
    const result = own && drawnWithAncestors(el.parentElement);
    drawn.set(el, result);
    return result;
  };
  const shown = (el: Element) => {
    const r = el.getBoundingClientRect();
    return r.width >= 1 && r.height >= 1 && drawnWithAncestors(el);
  };
  const sample = <T,>(list: T[], limit: number): T[] => {
    if (list.length <= limit) return list;
    const step = list.length / limit;
    return Array.from({ length: limit }, (_, i) => list[Math.floor(i * step)]);
  };
  interface Box {
    left: number;
    top: number;
    right: number;
    bottom: number;
  }
  const clip = (a: Box, b: Box): Box => ({
    left: Math.max(a.left, b.left),
    top: Math.max(a.top, b.top),
    right: Math.min(a.right, b.right),
    bottom: Math.min(a.bottom, b.bottom),
  });
  const empty = (b: Box) => b.right - b.left < 0.5 || b.bottom - b.top < 0.5;
  const area = (b: Box) => (empty(b) ? 0 : (b.right - b.left) * (b.bottom - b.top));

  // Dialogs: the backdrop over the whole window and nothing beside it clickable; the box inside.
  const overlays = [...document.querySelectorAll('[data-overlay]')].filter(shown);
  for (const overlay of overlays) {
    const r = overlay.getBoundingClientRect();
    if (r.left > 0.5 || r.top > 0.5 || r.right < W - 0.5 || r.bottom < H - 0.5) {
      faults.push(`backdrop of ${name(overlay)} covers ${Math.round(r.left)},${Math.round(r.top)}-${Math.round(r.right)},${Math.round(r.bottom)}, not the ${W}x${H} window`);
    }
    for (const [x, y] of [[1, 1], [W - 2, 1], [1, H - 2], [W - 2, H - 2], [W / 2, 1], [1, H / 2], [W / 2, H - 2]]) {
      const hit = document.elementFromPoint(x, y);
      if (hit && !overlay.contains(hit) && !overlays.some((o) => o !== overlay && o.contains(hit))) {
        faults.push(`backdrop leaves ${Math.round(x)},${Math.round(y)} uncovered: ${name(hit)} is there`);
      }
    }
  }
  for (const dialog of [...document.querySelectorAll('[role="dialog"]')].filter(shown)) {
    const box = (dialog.hasAttribute('data-overlay') ? dialog.firstElementChild : dialog) ?? dialog;
    const r = box.getBoundingClientRect();
    if (r.left < -0.5 || r.top < -0.5 || r.right > W + 0.5 || r.bottom > H + 0.5) {
      faults.push(`dialog ${name(dialog)} lies at ${Math.round(r.left)},${Math.round(r.top)}-${Math.round(r.right)},${Math.round(r.bottom)}, outside the ${W}x${H} window`);
    }
  }

  // Controls: scrolled into view, the point at their centre must be theirs. With a dialog
  // open only its own controls count; the rest is covered on purpose. The scroll positions
  // are put back afterwards, so the page is left as it was shown.
  const scrolled = [...document.querySelectorAll('*')]
    .filter((e) => e.scrollHeight > e.clientHeight || e.scrollWidth > e.clientWidth)
    .map((e) => [e, e.scrollTop, e.scrollLeft] as const);
  const scope = overlays.at(-1) ?? document.body;
  const controls = sample(
    [...scope.querySelectorAll('button, a[href], input:not([type="hidden"]), select, textarea, [role="button"]')].filter(shown),
    limits.controls,
  );
  for (const control of controls) {
    control.scrollIntoView({ block: 'center', inline: 'nearest' });
    const r = control.getBoundingClientRect();
    const x = r.left + r.width / 2;
    const y = r.top + r.height / 2;
    if (x < 0 || y < 0 || x > W || y > H) {
      faults.push(`${name(control)} cannot be brought into the window (centre at ${Math.round(x)},${Math.round(y)})`);
      continue;
    }
    const hit = document.elementFromPoint(x, y);
    const label = control.id ? document.querySelector(`label[for="${CSS.escape(control.id)}"]`) : null;
    if (!hit || !(hit === control || control.contains(hit) || (label && label.contains(hit)) || (hit instanceof HTMLLabelElement && hit.control === control))) {
      faults.push(`${name(control)} is covered at its centre by ${hit ? name(hit) : 'nothing'}`);
    }
  }
  for (const [e, top, left] of scrolled) {
    e.scrollTop = top;
    e.scrollLeft = left;
  }

  // Text: inside its card, cell or dialog box, and off the box's own icons. Text in a table
  // cell is checked against its cell (a sampled box of its own), not against every icon of
  // the table around it.
  const inCell = (node: Node, box: Element) => {
    const cell = node.parentElement?.closest('td, th');
    return cell !== null && cell !== undefined && cell !== box && box.contains(cell);
  };
  const styles = new Map<Element, CSSStyleDeclaration>();
  const styleOf = (e: Element) => {
    let s = styles.get(e);
    if (!s) styles.set(e, (s = getComputedStyle(e)));
    return s;
  };
  const boxes = [
    ...[...document.querySelectorAll('.card, [data-testid^="floor-table-"] > button, [role="dialog"]:not([data-overlay]), [data-overlay] > *')].filter(shown),
    ...sample([...document.querySelectorAll('td, th')], limits.cells).filter(shown),
  ];
  for (const box of boxes) {
    const outer = box.getBoundingClientRect();
    const icons = [...box.querySelectorAll('svg.lucide')]
      .filter((svg) => !inCell(svg, box) && shown(svg) && Number(styleOf(svg).opacity) >= 0.5)
      .map((svg) => [svg, svg.getBoundingClientRect()] as const);
    const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      if (!node.textContent?.trim() || !node.parentElement || inCell(node, box) || !shown(node.parentElement)) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      let seen: Box = range.getBoundingClientRect();
      // What an inner scroller or a truncating element hides is not drawn.
      for (let e: Element | null = node.parentElement; e && e !== box; e = e.parentElement) {
        const s = styleOf(e);
        if (s.overflowX !== 'visible' || s.overflowY !== 'visible') seen = clip(seen, e.getBoundingClientRect());
      }
      if (empty(seen)) continue;
      const text = `"${node.textContent.trim().slice(0, 30)}"`;
      if (seen.left < outer.left - 1 || seen.right > outer.right + 1 || seen.top < outer.top - 1 || seen.bottom > outer.bottom + 1) {
        faults.push(`text ${text} runs out of ${name(box).slice(0, 30)} (text ${Math.round(seen.left)}-${Math.round(seen.right)}, box ${Math.round(outer.left)}-${Math.round(outer.right)})`);
      }
      for (const [icon, rect] of icons) {
        if (icon.contains(node) || node.parentElement.contains(icon)) continue;
        if (area(clip(seen, rect)) > 4) faults.push(`text ${text} runs over an icon in ${name(box).slice(0, 30)}`);
      }
    }
  }

  // Table columns: the texts of neighbouring cells in a row apart, so two never read as one.
  for (const row of sample([...document.querySelectorAll('tr')], limits.cells).filter(shown)) {
    let before: { right: number; top: number; bottom: number } | null = null;
    for (const cell of [...row.children].filter(shown)) {
      const range = document.createRange();
      range.selectNodeContents(cell);
      const lines = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
      if (!cell.textContent?.trim() || lines.length === 0) continue;
      // Text a truncating element hides past the cell's content box is not drawn.
      const inner = cell.getBoundingClientRect().right - parseFloat(styleOf(cell).paddingRight) - parseFloat(styleOf(cell).borderRightWidth);
      const text = { left: Math.min(...lines.map((r) => r.left)), right: Math.min(inner, Math.max(...lines.map((r) => r.right))) };
      const top = Math.min(...lines.map((r) => r.top));
      const bottom = Math.max(...lines.map((r) => r.bottom));
      if (before && top < before.bottom && bottom > before.top && text.left - before.right < 4) {
        faults.push(`text "${cell.textContent.trim().slice(0, 30)}" touches the column before it in ${name(row).slice(0, 30)}`);
      }
      before = { right: text.right, top, bottom };
    }
  }

  // Money figures: "₹" and its number are one word, never broken over two lines. The figure
  // may be split over text nodes of one element ("₹" and the amount apart).
  const moneyHolders = new Set<Element>();
  const moneyWalker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
  for (let node = moneyWalker.nextNode(); node; node = moneyWalker.nextNode()) {
    if (node.textContent?.includes('₹') && node.parentElement) moneyHolders.add(node.parentElement);
  }
  for (const holder of moneyHolders) {
    if (!shown(holder)) continue;
    const texts = [...holder.childNodes].filter((n): n is Text => n.nodeType === Node.TEXT_NODE);
    const whole = texts.map((t) => t.data).join('');
    const at = (offset: number): [Text, number] => {
      let left = offset;
      for (const text of texts) {
        if (left <= text.data.length) return [text, left];
        left -= text.data.length;
      }
      const last = texts[texts.length - 1];
      return [last, last.data.length];
    };
    for (const match of whole.matchAll(/₹\s?-?[\d,]+(?:\.\d+)?/g)) {
      const range = document.createRange();
      range.setStart(...at(match.index));
      range.setEnd(...at(match.index + match[0].length));
      const rects = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5);
      if (rects.length < 2) continue;
      const first = rects[0];
      if (rects.some((r) => Math.abs(r.top - first.top) > first.height / 2)) {
        faults.push(`the figure "${match[0]}" breaks over two lines in ${name(holder)}`);
      }
    }
  }
  return [...new Set(faults)];
}

/** Every layout fault of what the page shows now. */
export function layoutFaults(page: Page): Promise<string[]> {
  return page.evaluate(pageFaults, LIMITS);
}
