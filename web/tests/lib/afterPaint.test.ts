// When the stored copy of an answer may be written: only after the frame that shows it.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { afterNextPaint } from '../../lib/afterPaint';

let frameCallbacks: FrameRequestCallback[];

/** Runs one frame: its callbacks, then the tasks they queued. */
async function frame() {
  const due = frameCallbacks.splice(0);
  for (const callback of due) callback(performance.now());
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
  frameCallbacks = [];
  vi.stubGlobal('requestAnimationFrame', (callback: FrameRequestCallback) => frameCallbacks.push(callback));
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('afterNextPaint', () => {
  it.each([
    // A frame that began before the screen committed the answer does not show it yet.
    { frames: 1, resolved: false },
    { frames: 2, resolved: true },
  ])('after $frames frame(s): resolved $resolved', async ({ frames, resolved }) => {
    let done = false;
    void afterNextPaint().then(() => (done = true));
    for (let i = 0; i < frames; i++) await frame();
    expect(done).toBe(resolved);
  });

  it('goes on without frames once the hidden page wait is over', async () => {
    let done = false;
    void afterNextPaint().then(() => (done = true));
    await vi.advanceTimersByTimeAsync(249);
    expect(done).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(done).toBe(true);
  });
});
