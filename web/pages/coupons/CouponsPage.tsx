import { Loader2, Search, Ticket } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { apiErrorMessage, couponApi, describeApiError } from '../../api';
import type { Coupon } from '../../lib/types';
import { useAppStore } from '../../store/appStore';
import { COPY_PREFIX, copySource, loadWithLocalCopy, readLocalCopy, writeLocalCopy } from '../../sync/localCopies';
import { isOnline } from '../../sync/connection';
import { keptOrTold } from '../../sync/keptStore';
import { browserQueueEnv, couponPayload, idPayload, keepOfflineChange } from '../../sync/offlineQueue';
import { CouponCard } from './CouponCard';
import { checkCouponForm, duplicateCodeError, offlineCoupon, visibleCoupons } from './couponForm';
import { CreateCouponDialog } from './CreateCouponDialog';

const LOAD_ERROR = 'Could not load coupons from server.';

export default function CouponsPage() {
  const user = useAppStore((s) => s.user);
  const restaurantId = user?.restaurantId ?? null;
  const [coupons, setCoupons] = useState<Coupon[]>([]);
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [search, setSearch] = useState('');
  const [dialogOpen, setDialogOpen] = useState(false);
  const [code, setCode] = useState('');
  const [percentage, setPercentage] = useState('');
  const [formError, setFormError] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  // The list as last shown: a creation answered after a deletion must not bring it back.
  const shown = useRef(coupons);
  shown.current = coupons;

  const load = useCallback(async () => {
    if (!restaurantId) return;
    setLoading(true);
    setLoadError(null);
    await loadWithLocalCopy({
      restaurantId,
      variant: 'copy-only',
      failureText: 'Failed to fetch coupons:',
      sources: [
        copySource(
          COPY_PREFIX.coupons,
          async () => {
            try {
              return await couponApi.findAll(restaurantId);
            } catch (error) {
              setLoadError(LOAD_ERROR);
              throw error;
            }
          },
          (data: Coupon[]) => setCoupons(Array.isArray(data) ? data : []),
        ),
      ],
    });
    setLoading(false);
  }, [restaurantId]);

  useEffect(() => {
    void load();
  }, [load, user]);

  const showAndStore = (list: Coupon[]) => {
    shown.current = list;
    setCoupons(list);
    writeLocalCopy(COPY_PREFIX.coupons, restaurantId, list);
  };

  const closeCreation = () => {
    setCode('');
    setPercentage('');
    setDialogOpen(false);
  };

  const finishCreation = (created: Coupon) => {
    showAndStore([created, ...shown.current]);
    closeCreation();
  };

  /** An offline change: queued with the coupons copy in one step, then shown. */
  const keepOffline = async (list: Coupon[], queue: Parameters<typeof keepOfflineChange>[1]): Promise<boolean> => {
    const kept = await keptOrTold(() =>
      keepOfflineChange(browserQueueEnv(), async (change) => {
        await queue(change);
        change.copy(COPY_PREFIX.coupons, restaurantId, list);
        return true;
      }),
    );
    if (!kept) return false;
    shown.current = list;
    setCoupons(list);
    return true;
  };

  const create = async () => {
    if (!restaurantId) return;
    setFormError(null);
    const checked = checkCouponForm(code, percentage);
    if (!checked.ok) {
      setFormError(checked.error);
      return;
    }
    if (!isOnline()) {
      // The service would refuse it at sync, after guests were billed with it.
      const duplicate = duplicateCodeError(readLocalCopy<Coupon[]>(COPY_PREFIX.coupons, restaurantId), checked.code);
      if (duplicate) {
        setFormError(duplicate);
        return;
      }
      const coupon = offlineCoupon(crypto.randomUUID(), checked.code, checked.discountPercentage, restaurantId, new Date());
      const kept = await keepOffline([coupon, ...shown.current], (change) =>
        change.enqueue('CREATE_COUPON', couponPayload(coupon.id, coupon.code, coupon.discountPercentage, restaurantId)),
      );
      if (kept) closeCreation();
      return;
    }
    setCreating(true);
    try {
      const { data } = await couponApi.create({
        code: checked.code,
        discountPercentage: checked.discountPercentage,
        restaurantId,
      });
      finishCreation(data);
    } catch (error) {
      console.error('Failed to create coupon:', describeApiError(error));
      setFormError(apiErrorMessage(error) ?? 'Failed to create coupon. Please try again.');
    } finally {
      setCreating(false);
    }
  };

  const remove = async (coupon: Coupon) => {
    if (!window.confirm('Are you sure you want to delete this coupon?') || !restaurantId) return;
    if (!isOnline()) {
      await keepOffline(
        shown.current.filter((c) => c.id !== coupon.id),
        (change) => change.enqueue('DELETE_COUPON', idPayload(coupon.id)),
      );
      return;
    }
    try {
      await couponApi.remove(coupon.id);
      showAndStore(shown.current.filter((c) => c.id !== coupon.id));
    } catch (error) {
      console.error('Failed to delete coupon:', describeApiError(error));
      window.alert('Failed to delete coupon.');
    }
  };

  const visible = visibleCoupons(coupons, search);
  const openDialog = () => setDialogOpen(true);

  return (
    <div className="space-y-6 p-8">
      <div className="card flex flex-wrap items-center justify-between gap-4 p-6">
        <div className="flex items-center gap-4">
          <span className="rounded-2xl bg-primary-light p-3 text-primary">
            <Ticket size={28} />
          </span>
          <div>
            <h1 className="text-3xl">Discount Coupons</h1>
            <p className="text-secondary">Manage active billing discounts and promotions</p>
          </div>
        </div>
        <button type="button" className="btn btn-primary" onClick={openDialog}>
          Create New Coupon
        </button>
      </div>

      <div className="flex flex-wrap items-center gap-4">
        <label className="relative max-w-md flex-1">
          <Search className="absolute top-1/2 left-4 -translate-y-1/2 text-secondary" size={18} />
          <input
            className="input pl-12"
            type="text"
            placeholder="Search coupon codes..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </label>
        <p className="text-sm font-semibold text-secondary" data-testid="coupon-count">
          Showing {visible.length} coupons
        </p>
      </div>

      {loading ? (
        <div className="flex flex-col items-center gap-3 py-16 text-secondary">
          <Loader2 className="animate-spin text-primary" size={32} />
          <p>Loading your coupons...</p>
        </div>
      ) : loadError && coupons.length === 0 ? (
        <div className="rounded-3xl border border-red-200 bg-red-50 p-6 text-red-700">
          <h3 className="text-lg">Error Loading Data</h3>
          <p>{loadError}</p>
        </div>
      ) : visible.length === 0 ? (
        <div className="card flex flex-col items-center gap-2 p-12 text-center">
          <h3 className="text-xl">No coupons found</h3>
          {search !== '' ? (
            <p className="text-secondary">No coupons matched your search criteria.</p>
          ) : (
            <>
              <p className="text-secondary">Create your first discount coupon to apply on checkouts.</p>
              <button type="button" className="btn btn-primary mt-3" onClick={openDialog}>
                Get Started
              </button>
            </>
          )}
        </div>
      ) : (
        <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-3">
          {visible.map((coupon) => (
            <CouponCard key={coupon.id} coupon={coupon} onDelete={(c) => void remove(c)} />
          ))}
        </div>
      )}

      {dialogOpen && (
        <CreateCouponDialog
          code={code}
          percentage={percentage}
          error={formError}
          creating={creating}
          onCodeChange={setCode}
          onPercentageChange={setPercentage}
          onSubmit={() => void create()}
          onClose={() => setDialogOpen(false)}
        />
      )}
    </div>
  );
}
