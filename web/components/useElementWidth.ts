import { useLayoutEffect, useRef, useState } from 'react';

/**
 * The element's width, read before the first paint and kept up as it is resized, so a chart is
 * drawn at its size in the same frame as the rest of the screen instead of a frame later. A
 * hidden element (width 0) keeps the width it had, so what it holds is not drawn anew.
 */
export function useElementWidth<T extends HTMLElement>() {
  const ref = useRef<T>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    const measure = () => {
      if (element.clientWidth > 0) setWidth(element.clientWidth);
    };
    measure();
    if (typeof ResizeObserver !== 'function') return;
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    return () => observer.disconnect();
  }, []);
  return { ref, width };
}
