import { useEffect, useState, type ReactNode } from 'react';
import {
  Activity,
  Building2,
  Calendar,
  Globe,
  Target,
  TrendingUp,
  Zap,
  type LucideIcon,
} from 'lucide-react';
import { Bar, BarChart, CartesianGrid, Cell, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { api, describeApiError } from '../../api/client';
import type { GlobalAnalytics } from '../../api/records';
import { cn } from '../../components/cn';
import { formatMoneyGrouped } from '../../lib/money';
import { averageOrderValue, barColour, byRevenue } from './networkFigures';

interface FigureCardProps {
  label: string;
  figure: string;
  caption: string;
  CaptionIcon: LucideIcon;
  className: string;
  figureClassName?: string;
  captionClassName?: string;
  children?: ReactNode;
}

function FigureCard({ label, figure, caption, CaptionIcon, className, figureClassName, captionClassName, children }: FigureCardProps) {
  return (
    <div className={cn('relative overflow-hidden rounded-[2rem] p-6 shadow-md', className)}>
      {children}
      <div className="relative text-[11px] font-black tracking-widest uppercase opacity-70">{label}</div>
      <div className={cn('relative mt-3 text-3xl font-black', figureClassName)}>{figure}</div>
      <div className={cn('relative mt-4 flex items-center gap-2 text-xs font-bold', captionClassName)}>
        <CaptionIcon className="h-4 w-4" />
        {caption}
      </div>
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
      <div className="flex h-[60vh] items-center justify-center" aria-label="Loading">
        <div className="h-12 w-12 animate-spin rounded-full border-4 border-primary border-t-transparent" />
      </div>
    );
  }

  const breakdown = data?.restaurantBreakdown ?? [];
  // Without figures the money cards show the rupee sign alone.
  const money = (value: unknown) => (data ? formatMoneyGrouped(value) : '₹');

  return (
    <div className="space-y-8 p-8 fade-in">
      <div className="flex items-end justify-between">
        <div>
          <div className="text-xs font-black tracking-widest text-primary uppercase">Global Command</div>
          <h1 className="text-4xl text-accent">Network Dashboard</h1>
        </div>
        <div className="flex items-center gap-2 rounded-xl border border-border bg-white px-4 py-2 text-sm font-bold text-accent">
          <Calendar className="h-4 w-4" />
          May 2026
        </div>
      </div>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-4">
        <FigureCard
          label="Total Global GMV"
          figure={money(data?.overview?.totalRevenue)}
          caption="+18.4% vs last month"
          CaptionIcon={TrendingUp}
          className="bg-accent text-white"
          captionClassName="text-green-400"
        >
          <Globe className="absolute -right-6 -bottom-6 h-32 w-32 opacity-10" />
        </FigureCard>
        <FigureCard
          label="Active Outlets"
          figure={data ? String(breakdown.length) : ''}
          caption="4 units pending onboarding"
          CaptionIcon={Building2}
          className="border border-border bg-white text-secondary"
          figureClassName="text-primary"
        />
        <FigureCard
          label="Total Transactions"
          figure={data ? String(data.overview?.totalOrders ?? '') : ''}
          caption="Avg. 2.4s processing time"
          CaptionIcon={Zap}
          className="border border-border bg-white text-secondary"
          figureClassName="text-accent"
          captionClassName="[&>svg]:text-orange-500"
        />
        <FigureCard
          label="Avg. Order Value"
          figure={data ? `₹${averageOrderValue(data.overview)}` : '₹'}
          caption="Target: ₹450"
          CaptionIcon={Target}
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
          <div className="h-[400px]">
            <ResponsiveContainer width="100%" height="100%">
              <BarChart data={breakdown}>
                <CartesianGrid strokeDasharray="3 3" stroke="#F5F5F5" vertical={false} />
                <XAxis dataKey="name" axisLine={false} tickLine={false} tick={{ fontSize: 12, fontWeight: 700, fill: '#6B7280' }} />
                <YAxis axisLine={false} tickLine={false} tick={{ fontSize: 12, fontWeight: 700, fill: '#6B7280' }} />
                <Tooltip
                  cursor={{ fill: 'rgba(226, 55, 68, 0.03)' }}
                  contentStyle={{ borderRadius: 20, border: 'none', boxShadow: '0 10px 30px rgba(0,0,0,0.08)', padding: 15 }}
                />
                <Bar dataKey="totalRevenue" barSize={40} radius={[8, 8, 0, 0]}>
                  {breakdown.map((entry, i) => (
                    <Cell key={entry.id ?? i} fill={barColour(i)} />
                  ))}
                </Bar>
              </BarChart>
            </ResponsiveContainer>
          </div>
        </section>

        <section className="card p-6" aria-label="Top Performers">
          <h2 className="mb-6 text-xl text-accent">Top Performers</h2>
          <ol className="space-y-4">
            {breakdown.slice(0, 5).map((entry, i) => (
              <li key={entry.id ?? i} className="flex items-center gap-4">
                <span className="flex h-8 w-8 shrink-0 items-center justify-center rounded-lg bg-accent text-sm font-black text-white">
                  {i + 1}
                </span>
                <span className="min-w-0 flex-1 truncate font-bold text-accent">{entry.name}</span>
                <span className="font-black text-accent">{formatMoneyGrouped(entry.totalRevenue)}</span>
              </li>
            ))}
          </ol>
        </section>
      </div>
    </div>
  );
}
