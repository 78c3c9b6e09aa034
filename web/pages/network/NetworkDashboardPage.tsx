import { useEffect, useState, type ReactNode } from 'react';
import { Activity, Calendar, Globe } from 'lucide-react';
import { Bar, BarChart, CartesianGrid, Cell, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { api, describeApiError } from '../../api/client';
import type { GlobalAnalytics } from '../../api/records';
import { cn } from '../../components/cn';
import { figureSize } from '../../components/figureSize';
import { ScreenLoading, Spinner } from '../../components/ScreenLoading';
import { formatMoneyGrouped } from '../../lib/money';
import { averageOrderValue, axisName, barColour, byRevenue, monthCaption } from './networkFigures';

interface FigureCardProps {
  label: string;
  figure: string;
  className: string;
  figureClassName?: string;
  children?: ReactNode;
}

function FigureCard({ label, figure, className, figureClassName, children }: FigureCardProps) {
  return (
    <div className={cn('relative overflow-hidden rounded-[2rem] p-6 shadow-md', className)}>
      {children}
      <div className="relative text-[11px] font-black tracking-widest uppercase opacity-70">{label}</div>
      <div className="@container relative mt-3">
        <div className={cn('font-black whitespace-nowrap', figureClassName)} style={figureSize(figure)}>
          {figure}
        </div>
      </div>
    </div>
  );
}

interface BarTip {
  active?: boolean;
  payload?: ReadonlyArray<{ payload?: { name?: unknown; totalRevenue?: unknown } }>;
}

/** The hovered bar's venue and its revenue. */
function VenueTooltip({ active, payload }: BarTip) {
  const entry = active ? payload?.[0]?.payload : undefined;
  if (!entry) return null;
  return (
    <div className="max-w-xs rounded-[20px] bg-white p-[15px] shadow-[0_10px_30px_rgba(0,0,0,0.08)]">
      <div className="text-sm font-bold break-words text-accent">{String(entry.name ?? '')}</div>
      <div className="mt-1 text-sm font-black text-primary">{formatMoneyGrouped(entry.totalRevenue)}</div>
    </div>
  );
}

export default function NetworkDashboardPage() {
  const [data, setData] = useState<GlobalAnalytics | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    let live = true;
    api
      .get<GlobalAnalytics>('/restaurants/analytics/global')
      .then(({ data: answer }) => {
        if (!live) return;
        // The sorted order replaces the service's, so bars and top list agree.
        setData({ ...answer, restaurantBreakdown: byRevenue(answer?.restaurantBreakdown) });
      })
      .catch((err: unknown) => console.error('Failed to fetch Global Dashboard data', describeApiError(err)))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, []);

  if (loading) {
    return (
      <ScreenLoading label="Loading">
        <Spinner />
      </ScreenLoading>
    );
  }

  const breakdown = data?.restaurantBreakdown ?? [];
  // Without figures the money cards show the rupee sign alone.
  const money = (value: unknown) => (data ? formatMoneyGrouped(value) : '₹');

  return (
    <div className="space-y-8 p-8 fade-in">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <div className="text-xs font-black tracking-widest text-primary uppercase">Global Command</div>
          <h1 className="text-4xl text-accent">Network Dashboard</h1>
        </div>
        <div className="flex items-center gap-2 rounded-xl border border-border bg-white px-4 py-2 text-sm font-bold text-accent">
          <Calendar className="h-4 w-4" />
          {monthCaption(new Date())}
        </div>
      </div>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-4">
        <FigureCard
          label="Total Global GMV"
          figure={money(data?.overview?.totalRevenue)}
          className="bg-accent text-white"
        >
          <Globe className="absolute -right-6 -bottom-6 h-32 w-32 opacity-10" />
        </FigureCard>
        <FigureCard
          label="Active Outlets"
          figure={data ? String(breakdown.length) : ''}
          className="border border-border bg-white text-secondary"
          figureClassName="text-primary"
        />
        <FigureCard
          label="Total Transactions"
          figure={data ? String(data.overview?.totalOrders ?? '') : ''}
          className="border border-border bg-white text-secondary"
          figureClassName="text-accent"
        />
        <FigureCard
          label="Avg. Order Value"
          figure={data ? `₹${averageOrderValue(data.overview)}` : '₹'}
          className="bg-primary text-white"
        />
      </div>

      <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
        <section className="card p-6 lg:col-span-2" aria-label="Venue Performance Delta">
          <div className="mb-6 flex items-start justify-between">
            <div>
              <h2 className="text-xl text-accent">Venue Performance Delta</h2>
              <p className="text-sm text-secondary">Revenue contribution by individual units</p>
            </div>
            <button type="button" className="rounded-xl border border-border p-2 text-secondary" aria-label="Activity">
              <Activity className="h-4 w-4" />
            </button>
          </div>
          {/* Past a dozen venues the chart scrolls sideways, so every bar keeps room for its name. */}
          <div className="overflow-x-auto">
            <div className="h-[400px]" style={{ minWidth: breakdown.length > 12 ? breakdown.length * 56 : undefined }}>
              <ResponsiveContainer width="100%" height="100%">
                <BarChart data={breakdown}>
                  <CartesianGrid strokeDasharray="3 3" stroke="#F5F5F5" vertical={false} />
                  {/* Every venue keeps its label: crowded names are shortened and slanted, not dropped. */}
                  <XAxis
                    dataKey="name"
                    axisLine={false}
                    tickLine={false}
                    interval={0}
                    height={breakdown.length > 6 ? 90 : 30}
                    angle={breakdown.length > 6 ? -35 : 0}
                    textAnchor={breakdown.length > 6 ? 'end' : 'middle'}
                    tickFormatter={(name: unknown) => axisName(name, breakdown.length)}
                    tick={{ fontSize: 12, fontWeight: 700, fill: '#6B7280' }}
                  />
                  <YAxis
                    axisLine={false}
                    tickLine={false}
                    width={80}
                    tickFormatter={(value: number) => formatMoneyGrouped(value)}
                    tick={{ fontSize: 12, fontWeight: 700, fill: '#6B7280' }}
                  />
                  <Tooltip cursor={{ fill: 'rgba(226, 55, 68, 0.03)' }} content={<VenueTooltip />} />
                  <Bar dataKey="totalRevenue" barSize={40} radius={[8, 8, 0, 0]}>
                    {breakdown.map((entry, i) => (
                      <Cell key={entry.id ?? i} fill={barColour(i)} />
                    ))}
                  </Bar>
                </BarChart>
              </ResponsiveContainer>
            </div>
          </div>
        </section>

        <section className="card p-6" aria-label="Top Performers">
          <h2 className="mb-6 text-xl text-accent">Top Performers</h2>
          <ol className="space-y-4">
            {breakdown.slice(0, 5).map((entry, i) => (
              // In a narrow column the amount moves under the name instead of out of the card.
              <li key={entry.id ?? i} className="flex flex-wrap items-center gap-x-4 gap-y-1">
                <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-accent text-sm font-black text-white">
                  {i + 1}
                </span>
                <span className="min-w-0 flex-1 basis-24 font-bold break-words text-accent">{entry.name}</span>
                <span className="ml-auto font-black whitespace-nowrap text-accent">{formatMoneyGrouped(entry.totalRevenue)}</span>
              </li>
            ))}
          </ol>
        </section>
      </div>
    </div>
  );
}
