import { describe, expect, it } from 'vitest';
import { monthRange, quickRange, utcToday } from '../../lib/salesRanges';

describe('quick ranges', () => {
  // (time zone, now) → the three buttons' (start, end).
  it.each<[string, string, string, [string, string], [string, string], [string, string]]>([
    [
      'just after local midnight on the 1st, east of UTC',
      'Asia/Kolkata',
      '2026-03-31T19:00:00Z', // 00:30 on 1 April in Kolkata
      ['2026-03-31', '2026-03-31'],
      ['2026-04-01', '2026-04-01'],
      ['2026-01-01', '2026-04-01'],
    ],
    [
      '01:00 local, five and a half hours east: "Today" is the previous (UTC) day',
      'Asia/Kolkata',
      '2026-03-14T19:30:00Z',
      ['2026-03-14', '2026-03-14'],
      ['2026-03-01', '2026-03-15'],
      ['2026-01-01', '2026-03-15'],
    ],
    [
      'New Year\'s Eve west of UTC, already January in UTC',
      'America/New_York',
      '2026-01-01T03:00:00Z',
      ['2026-01-01', '2026-01-01'],
      ['2025-12-01', '2025-12-31'],
      ['2025-01-01', '2025-12-31'],
    ],
    [
      'a plain day in UTC',
      'UTC',
      '2026-02-10T12:00:00Z',
      ['2026-02-10', '2026-02-10'],
      ['2026-02-01', '2026-02-10'],
      ['2026-01-01', '2026-02-10'],
    ],
    [
      'fourteen hours east, the new year has begun locally',
      'Pacific/Kiritimati',
      '2026-12-31T10:30:00Z',
      ['2026-12-31', '2026-12-31'],
      ['2027-01-01', '2027-01-01'],
      ['2027-01-01', '2027-01-01'],
    ],
  ])('%s', (_name, zone, now, today, month, year) => {
    const at = new Date(now);
    expect(quickRange('today', at, zone)).toEqual({ start: today[0], end: today[1] });
    expect(quickRange('month', at, zone)).toEqual({ start: month[0], end: month[1] });
    expect(quickRange('year', at, zone)).toEqual({ start: year[0], end: year[1] });
  });

  it('every range starts no later than it ends, at every hour of a month change in every zone', () => {
    for (const zone of ['Pacific/Kiritimati', 'Asia/Kolkata', 'UTC', 'America/St_Johns', 'Pacific/Pago_Pago']) {
      for (let hour = -30; hour <= 30; hour++) {
        const at = new Date(Date.UTC(2026, 2, 1, hour));
        for (const kind of ['today', 'month', 'year'] as const) {
          const { start, end } = quickRange(kind, at, zone);
          expect(start <= end, `${kind} in ${zone} at ${at.toISOString()}: ${start} > ${end}`).toBe(true);
        }
      }
    }
  });

  it('the explorer opens on the UTC date', () => {
    expect(utcToday(new Date('2026-07-04T23:59:59.999Z'))).toBe('2026-07-04');
  });
});

describe('month export range', () => {
  it.each<[string, string, string, string, string, string, number]>([
    ['Feb of a leap year ends on the 29th', 'Feb', 'UTC', '2028-05-01T12:00:00Z', '2028-02-01', '2028-02-29', 2028],
    ['Feb of another year ends on the 28th', 'Feb', 'UTC', '2026-05-01T12:00:00Z', '2026-02-01', '2026-02-28', 2026],
    ['Apr ends on the 30th', 'Apr', 'UTC', '2026-05-01T12:00:00Z', '2026-04-01', '2026-04-30', 2026],
    ['Dec ends on the 31st', 'Dec', 'UTC', '2026-05-01T12:00:00Z', '2026-12-01', '2026-12-31', 2026],
    ['Mar east of UTC just after midnight', 'Mar', 'Asia/Kolkata', '2026-02-28T18:45:00Z', '2026-03-01', '2026-03-31', 2026],
    ['Mar west of UTC late in the evening', 'Mar', 'America/Los_Angeles', '2026-03-01T07:30:00Z', '2026-03-01', '2026-03-31', 2026],
    ['Dec in January is December of the new year', 'Dec', 'Asia/Tokyo', '2026-12-31T16:00:00Z', '2027-12-01', '2027-12-31', 2027],
  ])('%s', (_name, month, zone, now, start, end, year) => {
    expect(monthRange(month, new Date(now), zone)).toEqual({ start, end, year });
  });

  it.each(['mar', 'March', '', 'Sept'])('%j is not a month name', (name) => {
    expect(monthRange(name, new Date('2026-05-01T12:00:00Z'), 'UTC')).toBeNull();
  });
});
