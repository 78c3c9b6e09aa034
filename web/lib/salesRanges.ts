// Date ranges of the explorer's sales exports, as YYYY-MM-DD calendar dates.
//
// "Today" and the range the explorer opens with are the UTC date. "This Month", "This Year"
// and the month exports follow the terminal's own calendar, start and end alike: mixing the
// local month's first day with the UTC date would give an empty range (start after end) for
// the hours after local midnight on the 1st in zones east of UTC.

export const MONTH_NAMES = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'] as const;

export type QuickRange = 'today' | 'month' | 'year';

export interface DateRange {
  start: string;
  end: string;
}

interface CalendarDay {
  year: number;
  month: number; // 1..12
  day: number;
}

function pad(n: number, width = 2): string {
  return String(n).padStart(width, '0');
}

function isoDate({ year, month, day }: CalendarDay): string {
  return `${pad(year, 4)}-${pad(month)}-${pad(day)}`;
}

function utcDay(now: Date): CalendarDay {
  return { year: now.getUTCFullYear(), month: now.getUTCMonth() + 1, day: now.getUTCDate() };
}

/** The calendar day of `now` in `timeZone` (an IANA name); the terminal's own zone when left out. */
function zonedDay(now: Date, timeZone?: string): CalendarDay {
  const parts = new Intl.DateTimeFormat('en-US', {
    timeZone,
    year: 'numeric',
    month: 'numeric',
    day: 'numeric',
    numberingSystem: 'latn',
  }).formatToParts(now);
  const part = (type: Intl.DateTimeFormatPartTypes) => Number(parts.find((p) => p.type === type)?.value);
  return { year: part('year'), month: part('month'), day: part('day') };
}

/** The current date in UTC, as the explorer's range starts out. */
export function utcToday(now: Date): string {
  return isoDate(utcDay(now));
}

export function quickRange(kind: QuickRange, now: Date, timeZone?: string): DateRange {
  if (kind === 'today') {
    const today = utcToday(now);
    return { start: today, end: today };
  }
  const local = zonedDay(now, timeZone);
  const first = kind === 'month' ? { ...local, day: 1 } : { ...local, month: 1, day: 1 };
  return { start: isoDate(first), end: isoDate(local) };
}

function daysInMonth(year: number, month: number): number {
  // Day 0 of the next month is the last day of this one; UTC keeps zones out of it.
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** The named month ("Jan".."Dec") of the current local year, with its year; null for any other name. */
export function monthRange(name: string, now: Date, timeZone?: string): (DateRange & { year: number }) | null {
  const index = (MONTH_NAMES as readonly string[]).indexOf(name);
  if (index < 0) return null;
  const { year } = zonedDay(now, timeZone);
  const month = index + 1;
  return {
    year,
    start: isoDate({ year, month, day: 1 }),
    end: isoDate({ year, month, day: daysInMonth(year, month) }),
  };
}
