// Resolves once the browser has painted the frame that the current task's changes go into, so
// that slow bookkeeping (storing a large copy) waits until the user sees the answer. A page that
// is not drawn (a hidden window gets no frames) still goes on after a short wait.
const HIDDEN_PAGE_WAIT_MS = 250;

export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, HIDDEN_PAGE_WAIT_MS);
    if (typeof requestAnimationFrame !== 'function') return;
    // A frame's callbacks run before its paint; a task queued from one runs after it.
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(fallback);
        resolve();
      }, 0),
    );
  });
}
