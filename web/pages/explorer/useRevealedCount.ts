import { useEffect, useRef, useState, type RefObject } from 'react';

// Cards are added a batch at a time as the user scrolls towards the end of the grid, so a
// network of hundreds of restaurants paints its first screen at once instead of building
// every card up front.
export const CARD_BATCH = 36;

/** How many of `total` items to show, and a marker to place after them that reveals the next batch. */
export function useRevealedCount(total: number, resetKey: unknown): [number, RefObject<HTMLDivElement | null>] {
  const [count, setCount] = useState(CARD_BATCH);
  const marker = useRef<HTMLDivElement | null>(null);

  useEffect(() => setCount(CARD_BATCH), [resetKey]);

  const more = count < total;
  useEffect(() => {
    const node = marker.current;
    if (!more || !node) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((e) => e.isIntersecting)) setCount((c) => c + CARD_BATCH);
      },
      { rootMargin: '800px 0px' },
    );
    observer.observe(node);
    return () => observer.disconnect();
  }, [more, count]);

  return [Math.min(count, total), marker];
}
