import { useEffect, useState, type ComponentType } from 'react';
import { ClipboardList, LayoutGrid, TrendingUp } from 'lucide-react';
import { restaurantApi, type DashboardFigures } from '../../api';
import { cn } from '../../components/cn';
import { figureSize } from '../../components/figureSize';
import { ScreenLoading } from '../../components/ScreenLoading';
import { formatMoney } from '../../lib/money';
import { useAppStore } from '../../store/appStore';
import { COPY_PREFIX, copySource, loadWithLocalCopy } from '../../sync/localCopies';
import { EMPTY_FIGURES, readDashboardFigures, shortOrderId, timeOfDay, type RecentOrder } from './dashboardFigures';

interface FigureCard {
  label: string;
  value: string;
  icon: ComponentType<{ className?: string }>;
  colour: string;
}

export default function DashboardPage() {
  const user = useAppStore((s) => s.user);
  const [figures, setFigures] = useState<DashboardFigures | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    const restaurantId = user?.restaurantId;
    let current = true;
    setLoading(true);
    void loadWithLocalCopy({
      restaurantId,
      variant: 'copy-else-fetch',
      failureText: 'Failed to fetch analytics, loading cache...',
      sources: [
        copySource(COPY_PREFIX.analytics, () => restaurantApi.getAnalytics(restaurantId!), (data: unknown) => {
          if (current) setFigures(readDashboardFigures(data));
        }),
      ],
    }).finally(() => {
      if (current) setLoading(false);
    });
    return () => {
      current = false;
    };
  }, [user]);

  if (loading) {
    return (
      <ScreenLoading label="Loading">
        <p className="text-secondary">Loading Analytics...</p>
      </ScreenLoading>
    );
  }

  const shown = figures ?? EMPTY_FIGURES;
  const cards: FigureCard[] = [
    { label: "Today's Revenue", value: formatMoney(shown.todayRevenue), icon: TrendingUp, colour: 'text-success' },
    { label: 'Total Orders', value: String(shown.todayOrders), icon: ClipboardList, colour: 'text-primary' },
    { label: 'Total Tables', value: String(shown.totalTables), icon: LayoutGrid, colour: 'text-warning' },
    { label: 'Performance', value: 'Normal', icon: TrendingUp, colour: 'text-accent' },
  ];

  return (
    <div className="space-y-8 p-8">
      {/* Four across only where a card is wide enough for a seven-digit amount on one line. */}
      <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-4">
        {cards.map((card) => (
          <div key={card.label} className="card p-6" data-testid="figure-card">
            <div className="flex items-center justify-between gap-3">
              <p className="min-w-0 text-sm font-medium text-secondary">{card.label}</p>
              <div className="flex h-12 w-12 shrink-0 items-center justify-center rounded-xl bg-gray-100">
                <card.icon className={cn('h-6 w-6', card.colour)} />
              </div>
            </div>
            <div className="@container mt-1">
              <p className="font-bold whitespace-nowrap text-accent" style={figureSize(card.value)} data-testid="figure-value">
                {card.value}
              </p>
            </div>
          </div>
        ))}
      </div>

      <section className="card p-6">
        <h2 className="mb-4 text-xl">Recent Orders</h2>
        {shown.recentOrders.length === 0 ? (
          <p className="text-secondary">No orders today yet.</p>
        ) : (
          <ul className="divide-y divide-border">
            {shown.recentOrders.map((row, index) => (
              <RecentOrderRow key={`${row.id}-${index}`} row={row} />
            ))}
          </ul>
        )}
      </section>
    </div>
  );
}

function RecentOrderRow({ row }: { row: RecentOrder }) {
  const completed = row.status.toUpperCase() === 'COMPLETED';
  return (
    <li className="flex items-center justify-between py-3" data-testid="recent-order">
      <div className="flex items-center gap-4">
        <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-gray-100 text-xs font-bold text-accent">
          {shortOrderId(row.id)}
        </div>
        <div>
          <p className="font-bold text-accent">Table {row.tableNumber}</p>
          <p className="text-xs text-secondary">{timeOfDay(row.time)}</p>
        </div>
      </div>
      <div className="text-right">
        <p className="font-bold whitespace-nowrap text-accent">{formatMoney(row.totalAmount)}</p>
        <span
          className={cn('badge mt-1 inline-block', completed ? 'bg-green-100 text-green-700' : 'bg-blue-100 text-blue-700')}
        >
          {row.status.toUpperCase()}
        </span>
      </div>
    </li>
  );
}
