import {
  ArrowLeft,
  ArrowUpRight,
  Calendar,
  Download,
  ExternalLink,
  FileText,
  MapPin,
  Trash2,
  TrendingDown,
  TrendingUp,
  Users,
} from 'lucide-react';
import { useEffect, useRef } from 'react';
import { Area, AreaChart, ResponsiveContainer } from 'recharts';
import type { ExplorerAnalytics } from '../../api/records';
import { cn } from '../../components/cn';
import { figureSize } from '../../components/figureSize';
import { initialOf } from '../../lib/initial';
import { formatMoneyGrouped } from '../../lib/money';
import { formatChange, monthOverMonth } from '../../lib/monthChange';
import type { DateRange } from '../../lib/salesRanges';
import type { Restaurant } from '../../lib/types';
import { calendarAlpha, growthMonths } from './explorerLogic';
import RangeExportCard from './RangeExportCard';

export type Period = '7days' | 'month' | 'year';

const PERIODS: [Period, string][] = [
  ['7days', 'Last 7 Days'],
  ['month', 'This Month'],
  ['year', 'This Year'],
];

const WEEKDAYS = ['M', 'T', 'W', 'T', 'F', 'S', 'S'];

export interface ConsoleFields {
  name: string;
  email: string;
  password: string;
}

interface Props {
  restaurant: Restaurant;
  data: ExplorerAnalytics;
  period: Period;
  onPeriod: (period: Period) => void;
  onBack: () => void;
  onDelete: () => void;
  range: DateRange;
  onRangeChange: (range: DateRange) => void;
  rangeRunning: boolean;
  /** What a running export shows of its progress; null when there is nothing to show. */
  exportProgress: string | null;
  onExportRange: () => void;
  onExportMonth: (month: string) => void;
  onPurgeMonth: (month: string) => void;
  onPurgeCurrentMonth: () => void;
  fields: ConsoleFields;
  onFields: (fields: ConsoleFields) => void;
  onSaveDetails: () => void;
  onUpdatePassword: () => void;
}

function ActivityCalendar({ cells }: { cells: ExplorerAnalytics['calendarData'] }) {
  return (
    <section className="card p-6" aria-label="Activity Calendar">
      <div className="mb-6 flex items-center justify-between">
        <h2 className="flex items-center gap-2 text-xl text-accent">
          <Calendar className="h-5 w-5 text-primary" />
          Activity Calendar
        </h2>
        <div className="flex gap-1">
          <span className="h-3 w-3 rounded bg-gray-100" />
          <span className="h-3 w-3 rounded bg-primary/30" />
          <span className="h-3 w-3 rounded bg-primary" />
        </div>
      </div>
      <div className="grid grid-cols-7 gap-2">
        {WEEKDAYS.map((letter, i) => (
          <div key={i} className="text-center text-xs font-black text-secondary">
            {letter}
          </div>
        ))}
        {cells.map((cell) => {
          const alpha = calendarAlpha(cell.revenue);
          return (
            <div
              key={String(cell.day)}
              data-testid="calendar-cell"
              className={cn(
                'group relative flex h-16 flex-col items-center justify-center rounded-xl border text-sm font-bold text-accent transition-transform hover:scale-110',
                alpha === null ? 'border-transparent bg-gray-50' : 'border-primary/10',
              )}
              style={alpha === null ? undefined : { backgroundColor: `rgba(226, 55, 68, ${alpha})` }}
            >
              {cell.day}
              {alpha !== null && <span className="mt-1 h-1.5 w-1.5 rounded-full bg-primary" />}
              <div className="pointer-events-none absolute bottom-full z-10 mb-2 hidden rounded-lg bg-accent px-3 py-2 text-center text-xs whitespace-nowrap text-white group-hover:block">
                <div>{formatMoneyGrouped(cell.revenue)}</div>
                <div className="opacity-70">{cell.orders} orders</div>
              </div>
            </div>
          );
        })}
      </div>
    </section>
  );
}

function ChangeBadge({ percent }: { percent: number | null }) {
  if (percent === null) return null;
  const down = percent < 0;
  const Icon = down ? TrendingDown : TrendingUp;
  return (
    <div className={cn('flex items-center justify-end gap-1 text-xs font-bold', down ? 'text-red-600' : 'text-success')} title="Change from the month before">
      <Icon className="h-3 w-3" />
      {formatChange(percent)}
    </div>
  );
}

function SalesLedger({ months, onExport, onPurge }: { months: ExplorerAnalytics['yearlyData']; onExport: (m: string) => void; onPurge: (m: string) => void }) {
  const changes = monthOverMonth(months, new Date().getMonth());
  return (
    <section className="card p-6" aria-label="Monthly Sales Ledger">
      <div className="mb-6 flex items-center justify-between">
        <h2 className="flex items-center gap-2 text-xl text-accent">
          <FileText className="h-5 w-5 text-primary" />
          Monthly Sales Ledger
        </h2>
        <button type="button" className="btn btn-secondary px-4 py-2 text-xs">
          Download Report
        </button>
      </div>
      <ul className="space-y-3">
        {months.map((m, i) => (
          <li key={m.name} className="flex items-center gap-4 rounded-2xl border border-border p-4">
            <span className="flex h-9 w-9 shrink-0 items-center justify-center rounded-lg bg-gray-100 text-sm font-black text-accent">{i + 1}</span>
            <div className="min-w-0 flex-1">
              <div className="font-black text-accent">{m.name}</div>
              <div className="text-xs text-secondary">Revenue Phase</div>
            </div>
            <div className="text-right">
              <div className="font-black whitespace-nowrap text-accent">{formatMoneyGrouped(m.total)}</div>
              <ChangeBadge percent={changes[i]} />
            </div>
            <button
              type="button"
              title={`Download CSV for ${m.name}`}
              className="rounded-lg border border-border p-2 text-secondary hover:border-primary hover:text-primary"
              onClick={() => onExport(m.name)}
            >
              <Download className="h-4 w-4" />
            </button>
            <button
              type="button"
              title={`Purge order data for ${m.name}`}
              className="rounded-lg bg-red-50 p-2 text-red-600 hover:bg-red-100"
              onClick={() => onPurge(m.name)}
            >
              <Trash2 className="h-4 w-4" />
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

export default function VenueDetail(props: Props) {
  const { restaurant, data, fields, onFields } = props;
  const top = useRef<HTMLDivElement>(null);
  // Opened from low in a long list, the detail would start at the list's scroll position.
  useEffect(() => {
    for (let box = top.current?.parentElement; box; box = box.parentElement) if (box.scrollTop > 0) box.scrollTop = 0;
  }, [restaurant.id]);
  const users = restaurant.users?.length ?? 0;
  return (
    <div ref={top} className="space-y-8 p-8 fade-in">
      <div className="flex flex-wrap items-center justify-between gap-4">
        <button type="button" className="btn btn-secondary gap-2 px-4 py-2" onClick={props.onBack}>
          <ArrowLeft className="h-4 w-4" />
          Back to Restaurants
        </button>
        <div className="flex gap-2" role="group" aria-label="Period">
          {PERIODS.map(([value, label]) => (
            <button
              key={value}
              type="button"
              aria-pressed={props.period === value}
              className={cn(
                'rounded-xl px-4 py-2 text-sm font-bold',
                props.period === value ? 'bg-accent text-white' : 'bg-white text-secondary',
              )}
              onClick={() => props.onPeriod(value)}
            >
              {label}
            </button>
          ))}
        </div>
      </div>

      <div className="flex flex-wrap items-center justify-between gap-4">
        <div className="flex min-w-0 flex-1 items-center gap-4">
          <div className="flex h-16 w-16 shrink-0 items-center justify-center rounded-2xl bg-primary text-2xl font-black text-white">
            {initialOf(restaurant.name)}
          </div>
          <div className="min-w-0">
            <h1 className="text-3xl break-words text-accent">{restaurant.name}</h1>
            <div className="flex items-center gap-1 text-sm text-secondary">
              <MapPin className="h-4 w-4 shrink-0" />
              <span className="break-words">{restaurant.address}</span>
            </div>
          </div>
        </div>
        <div className="ml-auto flex gap-2">
          <button type="button" className="btn gap-2 bg-red-600 text-white hover:bg-red-700" onClick={props.onDelete}>
            <Trash2 className="h-4 w-4" />
            Delete Venue
          </button>
          <button type="button" className="btn btn-accent gap-2">
            <ExternalLink className="h-4 w-4" />
            Access Terminal
          </button>
        </div>
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
        <div className="space-y-6 lg:col-span-2">
          <ActivityCalendar cells={data.calendarData ?? []} />
          <RangeExportCard
            range={props.range}
            onRangeChange={props.onRangeChange}
            running={props.rangeRunning}
            progress={props.exportProgress}
            onExport={props.onExportRange}
          />
          <SalesLedger months={data.yearlyData ?? []} onExport={props.onExportMonth} onPurge={props.onPurgeMonth} />
        </div>

        <div className="space-y-6">
          <section className="rounded-[2rem] bg-primary p-6 text-white shadow-md" aria-label="Total Yield">
            <div className="flex items-center justify-between">
              <span className="text-xs font-black tracking-widest uppercase opacity-80">Total Yield</span>
              <ArrowUpRight className="h-5 w-5" />
            </div>
            <div className="@container mt-3">
              <div className="font-black whitespace-nowrap" style={figureSize(formatMoneyGrouped(data.stats?.totalRevenue), [2.25, 1.875, 1.5])}>
                {formatMoneyGrouped(data.stats?.totalRevenue)}
              </div>
            </div>
            <div className="mt-6 space-y-2 text-sm">
              <div className="flex justify-between">
                <span className="opacity-80">User Accounts</span>
                <span className="font-bold">{users}</span>
              </div>
            </div>
          </section>

          <section className="card p-6" aria-label="Growth Velocity">
            <h2 className="mb-4 text-xl text-accent">Growth Velocity</h2>
            <div className="h-48">
              <ResponsiveContainer width="100%" height="100%">
                <AreaChart data={growthMonths(data)}>
                  <Area type="monotone" dataKey="total" stroke="#E23744" strokeWidth={3} fill="#E23744" fillOpacity={0.05} />
                </AreaChart>
              </ResponsiveContainer>
            </div>
            <div className="mt-4 flex items-center gap-3 rounded-2xl bg-gray-50 p-4">
              <Users className="h-5 w-5 text-primary" />
              <div>
                <div className="text-sm font-bold text-accent">Expansion Plan</div>
                <div className="text-xs text-secondary">Upgrade to Enterprise</div>
              </div>
            </div>
          </section>

          <section className="card space-y-6 p-6" aria-label="Administrative Console">
            <h2 className="text-xl text-accent">Administrative Console</h2>
            <div className="space-y-3">
              <label className="block">
                <span className="mb-1 block text-xs font-black tracking-widest text-secondary uppercase">Restaurant Name</span>
                <input
                  type="text"
                  className="input"
                  value={fields.name}
                  onChange={(e) => onFields({ ...fields, name: e.target.value })}
                />
              </label>
              <label className="block">
                <span className="mb-1 block text-xs font-black tracking-widest text-secondary uppercase">Admin Email Address</span>
                <input
                  type="email"
                  className="input"
                  value={fields.email}
                  onChange={(e) => onFields({ ...fields, email: e.target.value })}
                />
              </label>
              <button type="button" className="btn btn-accent w-full" onClick={props.onSaveDetails}>
                Save Venue Details
              </button>
            </div>
            <div className="space-y-3">
              <h3 className="text-sm font-black text-accent">Change Admin Password</h3>
              <div className="flex gap-2">
                <input
                  type="password"
                  className="input min-w-0"
                  placeholder="New Password"
                  value={fields.password}
                  onChange={(e) => onFields({ ...fields, password: e.target.value })}
                />
                <button type="button" className="btn btn-primary" onClick={props.onUpdatePassword}>
                  Update
                </button>
              </div>
            </div>
            <div className="space-y-3">
              <h3 className="text-sm font-black text-accent">Data Retention</h3>
              <button type="button" className="btn w-full gap-2 bg-red-600 text-white hover:bg-red-700" onClick={props.onPurgeCurrentMonth}>
                <Trash2 className="h-4 w-4" />
                Purge Monthly Orders
              </button>
              <p className="text-xs text-secondary">
                Permanently deletes all order and transaction data of this restaurant for the current month.
              </p>
            </div>
          </section>
        </div>
      </div>
    </div>
  );
}
