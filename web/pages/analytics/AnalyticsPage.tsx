import { memo, useCallback, useEffect, useRef, useState, type ComponentType } from 'react';
import {
  Calendar,
  DollarSign,
  Download,
  ShoppingBag,
  TrendingUp,
  Users,
} from 'lucide-react';
import { Area, AreaChart, CartesianGrid, Cell, Pie, PieChart, Tooltip, XAxis, YAxis } from 'recharts';
import { restaurantApi, type DetailedAnalytics, type Timeframe } from '../../api';
import { ORDER_PAGE_SIZE } from '../../api/orderPages';
import { figureSize } from '../../components/figureSize';
import { ScreenLoading, Spinner } from '../../components/ScreenLoading';
import { useElementWidth } from '../../components/useElementWidth';
import { useExportProgress } from '../../components/useExportProgress';
import { formatMoneyGrouped, formatWholeRupees } from '../../lib/money';
import { useAppStore } from '../../store/appStore';
import { describeFailure } from '../../sync/failure';
import { INITIAL_TIMEFRAME, TIMEFRAMES, paletteColour, readDetailedAnalytics } from './analyticsData';
import { exportOrdersCsv } from './ordersExport';

const AREA_COLOUR = '#4F46E5';
const SALES_CHART_HEIGHT = 320;
const CATEGORY_CHART_HEIGHT = 256;
const AXIS_TICK = { fontSize: 12, fill: '#9CA3AF' };
const TOOLTIP_STYLE = { borderRadius: 12, border: 'none', boxShadow: '0 4px 20px -1px rgb(0 0 0 / 0.1)' };

interface OverviewCard {
  label: string;
  value: string;
  icon: ComponentType<{ className?: string }>;
}

// Drawn at the measured width of their card, in the frame the answer arrives in. They stay
// mounted while a later load runs, so a new answer updates them instead of building them anew.
const SalesChart = memo(function SalesChart({ salesData }: Pick<DetailedAnalytics, 'salesData'>) {
  const { ref, width } = useElementWidth<HTMLDivElement>();
  return (
    <div ref={ref} className="h-[320px]" data-testid="sales-chart">
      {width > 0 && (
        <AreaChart width={width} height={SALES_CHART_HEIGHT} data={salesData}>
          <defs>
            <linearGradient id="salesFill" x1="0" y1="0" x2="0" y2="1">
              <stop offset="5%" stopColor={AREA_COLOUR} stopOpacity={0.1} />
              <stop offset="95%" stopColor={AREA_COLOUR} stopOpacity={0} />
            </linearGradient>
          </defs>
          <CartesianGrid strokeDasharray="3 3" vertical={false} stroke="#F3F4F6" />
          <XAxis dataKey="name" axisLine={false} tickLine={false} tick={AXIS_TICK} dy={10} />
          <YAxis axisLine={false} tickLine={false} tick={AXIS_TICK} />
          <Tooltip contentStyle={TOOLTIP_STYLE} />
          <Area
            type="monotone"
            dataKey="total"
            stroke={AREA_COLOUR}
            strokeWidth={3}
            fill="url(#salesFill)"
            isAnimationActive={false}
          />
        </AreaChart>
      )}
    </div>
  );
});

const CategoryChart = memo(function CategoryChart({ categoryData }: Pick<DetailedAnalytics, 'categoryData'>) {
  const { ref, width } = useElementWidth<HTMLDivElement>();
  return (
    <div ref={ref} className="h-64">
      {width > 0 && (
        <PieChart width={width} height={CATEGORY_CHART_HEIGHT}>
          <Pie
            data={categoryData}
            dataKey="value"
            nameKey="name"
            cx="50%"
            cy="50%"
            innerRadius={60}
            outerRadius={80}
            paddingAngle={5}
            isAnimationActive={false}
          >
            {categoryData.map((entry, index) => (
              <Cell key={`${entry.name}-${index}`} fill={paletteColour(index)} />
            ))}
          </Pie>
          <Tooltip />
        </PieChart>
      )}
    </div>
  );
});

export default function AnalyticsPage() {
  const user = useAppStore((s) => s.user);
  const restaurantId = user?.restaurantId ?? null;
  const [timeframe, setTimeframe] = useState<Timeframe>(INITIAL_TIMEFRAME);
  const [data, setData] = useState<DetailedAnalytics | null>(null);
  const [loading, setLoading] = useState(true);
  // A load started for another user or timeframe must not overwrite a newer one.
  const loadSeq = useRef(0);
  const exportProgress = useExportProgress(ORDER_PAGE_SIZE);

  const startExport = () => {
    const progress = exportProgress.start();
    void exportOrdersCsv(restaurantId, progress).finally(() => progress(null));
  };

  const loadDetailedAnalytics = useCallback(async () => {
    if (!restaurantId) return;
    const seq = ++loadSeq.current;
    setLoading(true);
    try {
      const { data: answer } = await restaurantApi.getDetailedAnalytics(restaurantId, timeframe);
      if (seq === loadSeq.current) setData(readDetailedAnalytics(answer));
    } catch (error) {
      console.error('Failed to fetch analytics', describeFailure(error));
    } finally {
      if (seq === loadSeq.current) setLoading(false);
    }
  }, [restaurantId, timeframe]);

  useEffect(() => {
    void loadDetailedAnalytics();
  }, [loadDetailedAnalytics, user]);

  if (!data) {
    return (
      <ScreenLoading label="Loading">
        <Spinner />
      </ScreenLoading>
    );
  }

  const { overview, salesData, categoryData } = data;
  const cards: OverviewCard[] = [
    { label: 'Total Revenue', value: formatMoneyGrouped(overview.totalRevenue), icon: DollarSign },
    { label: 'Total Orders', value: String(overview.totalOrders), icon: ShoppingBag },
    { label: 'New Customers', value: String(overview.newCustomers), icon: Users },
    { label: 'Avg. Order Value', value: formatWholeRupees(overview.avgOrderValue), icon: TrendingUp },
  ];

  // While a later load runs only the spinner shows; the screen below stays mounted, hidden.
  return (
    <>
      {loading && (
        <ScreenLoading label="Loading">
          <Spinner />
        </ScreenLoading>
      )}
      <div className="space-y-8 p-8" hidden={loading} data-testid="analytics-screen">
        <div className="flex flex-wrap items-center justify-between gap-4">
          <div>
            <h1 className="text-3xl text-accent">Analytics &amp; Insights</h1>
            <p className="mt-1 text-secondary">Deep dive into your performance metrics</p>
          </div>
          <div className="flex items-center gap-3">
            {exportProgress.text && (
              <span role="status" className="text-sm text-secondary">
                {exportProgress.text}
              </span>
            )}
            <button type="button" className="btn btn-secondary gap-2" onClick={startExport}>
              <Download className="h-4 w-4" />
              Export CSV
            </button>
            <label className="relative flex items-center">
              <Calendar className="pointer-events-none absolute left-4 h-4 w-4 text-secondary" />
              <select
                aria-label="Timeframe"
                className="input pl-10"
                value={timeframe}
                onChange={(e) => setTimeframe(e.target.value as Timeframe)}
              >
                {TIMEFRAMES.map((t) => (
                  <option key={t.value} value={t.value}>
                    {t.label}
                  </option>
                ))}
              </select>
            </label>
          </div>
        </div>

        <div className="grid grid-cols-1 gap-6 md:grid-cols-2 lg:grid-cols-4">
          {cards.map((card) => (
            <div key={card.label} className="card p-6" data-testid="overview-card">
              <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-gray-100">
                <card.icon className="h-6 w-6 text-primary" />
              </div>
              <p className="mt-4 text-sm font-medium text-secondary">{card.label}</p>
              <div className="@container mt-1">
                <p className="font-bold whitespace-nowrap text-accent" style={figureSize(card.value, [1.5, 1.25, 1.125])}>
                  {card.value}
                </p>
              </div>
            </div>
          ))}
        </div>

        <div className="grid grid-cols-1 gap-6 lg:grid-cols-3">
          <section className="card p-6 lg:col-span-2">
            <h2 className="mb-6 text-xl">Sales Performance</h2>
            <SalesChart salesData={salesData} />
          </section>

          <section className="card p-6">
            <h2 className="mb-6 text-xl">Sales by Category</h2>
            {categoryData.length === 0 ? (
              <p className="flex h-64 items-center justify-center text-center text-secondary">No sales in this period.</p>
            ) : (
              <CategoryChart categoryData={categoryData} />
            )}
            <ul className="mt-4 space-y-2">
              {categoryData.map((entry, index) => (
                <li key={`${entry.name}-${index}`} className="flex items-center justify-between text-sm" data-testid="category-legend">
                  <span className="flex min-w-0 items-center gap-2">
                    <span className="h-3 w-3 shrink-0 rounded-full" style={{ backgroundColor: paletteColour(index) }} />
                    <span className="break-words">{entry.name}</span>
                  </span>
                  <span className="shrink-0 font-bold">{entry.value}%</span>
                </li>
              ))}
            </ul>
          </section>
        </div>
      </div>
    </>
  );
}
