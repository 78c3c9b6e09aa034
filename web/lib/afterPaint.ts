// Resolves once the browser has painted the frame that the current task's changes go into, so
// that slow bookkeeping (storing a large copy) waits until the user sees the answer. React
// commits a state change in a task of its own, which may come after the next frame has begun;
// so this waits for the frame after that one. A page that is not drawn (a hidden window gets no
// frames) still goes on after a short wait.
const HIDDEN_PAGE_WAIT_MS = 250;

export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => {
    const fallback = setTimeout(resolve, HIDDEN_PAGE_WAIT_MS);
    if (typeof requestAnimationFrame !== 'function') return;
    // A frame's callbacks run before its paint; a task queued from one runs after it.
    requestAnimationFrame(() =>
      requestAnimationFrame(() =>
        setTimeout(() => {
          clearTimeout(fallback);
          resolve();
        }, 0),
      ),
    );
  });
}
