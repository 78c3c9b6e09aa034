// When the terminal counts as online: the platform's flag and whether the service answered.
import { describe, expect, it, vi } from 'vitest';
import { createConnection, PROBE_INTERVAL_MS } from '../../sync/connection';
import { isNoAnswer } from '../../sync/failure';

function setup() {
  let platform = true;
  const timers = new Map<number, () => void>();
  let nextTimer = 0;
  const probe = vi.fn(async () => undefined);
  const connection = createConnection({
    platformOnline: () => platform,
    probe,
    setInterval: (run, ms) => {
      expect(ms).toBe(PROBE_INTERVAL_MS);
      timers.set((nextTimer += 1), run);
      return nextTimer;
    },
    clearInterval: (id) => void timers.delete(id),
  });
  const heard: boolean[] = [];
  connection.subscribe((online) => heard.push(online));
  const tick = () => [...timers.values()].forEach((run) => run());
  return { connection, probe, heard, timers, tick, setPlatform: (v: boolean) => (platform = v) };
}

describe('the connection', () => {
  it('no answer turns it offline and starts asking; the first answer turns it online once and stops asking', async () => {
    const s = setup();
    expect(s.connection.isOnline()).toBe(true);
    s.connection.noAnswer();
    s.connection.noAnswer();
    expect([s.connection.isOnline(), s.heard, s.timers.size]).toEqual([false, [false], 1]);
    s.tick();
    expect(s.probe).toHaveBeenCalledTimes(1);
    s.connection.answered();
    expect([s.connection.isOnline(), s.heard, s.timers.size]).toEqual([true, [false, true], 0]);
  });

  it('the platform offline is offline whatever the service did, and asks nothing', () => {
    const s = setup();
    s.setPlatform(false);
    s.connection.platformChanged();
    s.connection.noAnswer();
    expect([s.connection.isOnline(), s.heard, s.timers.size]).toEqual([false, [false], 0]);
    // The network back while the service was last silent: asked at once, online only on its answer.
    s.setPlatform(true);
    s.connection.platformChanged();
    expect([s.connection.isOnline(), s.probe.mock.calls.length, s.timers.size]).toEqual([false, 1, 1]);
    s.connection.answered();
    expect(s.heard).toEqual([false, true]);
  });

  it('the network back with the service answering is online at once', () => {
    const s = setup();
    s.setPlatform(false);
    s.connection.platformChanged();
    s.setPlatform(true);
    s.connection.platformChanged();
    expect([s.heard, s.probe.mock.calls.length]).toEqual([[false, true], 0]);
  });
});

describe('isNoAnswer', () => {
  it.each([
    ['a network failure', { isAxiosError: true, code: 'ERR_NETWORK', config: {} }, true],
    ['a time-out', { isAxiosError: true, code: 'ECONNABORTED', config: {} }, true],
    ['an HTTP refusal', { isAxiosError: true, config: {}, response: { status: 503, data: '' } }, false],
    ['a plain error', new Error('x'), false],
  ])('%s → %s', (_name, error, expected) => {
    expect(isNoAnswer(error)).toBe(expected);
  });
});
