import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { Download, FileText, Filter, Globe, Plus, Search } from 'lucide-react';
import { api, describeApiError, seg } from '../../api/client';
import { ORDER_PAGE_SIZE } from '../../api/orderPages';
import type { ExplorerAnalytics, GlobalAnalytics } from '../../api/records';
import { restaurantApi, type NewRestaurant } from '../../api/restaurantApi';
import { systemSettingsApi } from '../../api/systemSettingsApi';
import { userApi } from '../../api/userApi';
import { figureSize } from '../../components/figureSize';
import { useExportProgress } from '../../components/useExportProgress';
import { STAFF_EMAIL_DOMAIN } from '../../lib/config';
import { formatMoneyGrouped } from '../../lib/money';
import { quickRange, type DateRange } from '../../lib/salesRanges';
import { adminEmailProblem, restaurantNameProblem } from '../../lib/staffLogin';
import type { Restaurant } from '../../lib/types';
import { GlobalSettingsDialog, OnboardDialog, UPDATER_URL_PLACEHOLDER, UpdatesDialog } from './ExplorerDialogs';
import { adminOf, averageOutletRevenue, breakdownById, searchRestaurants } from './explorerLogic';
import RestaurantCard from './RestaurantCard';
import { useRevealedCount } from './useRevealedCount';
import { exportMonthCsv, exportRangeCsv, purgeCurrentMonth, purgeMonth } from './salesOperations';
import VenueDetail, { type ConsoleFields, type Period } from './VenueDetail';

type OpenDialog = 'onboard' | 'updates' | 'settings' | null;

const EMPTY_ONBOARDING: NewRestaurant = { name: '', address: '', adminEmail: '', adminPassword: '', adminName: 'Owner' };

export default function RestaurantExplorerPage() {
  const [restaurants, setRestaurants] = useState<Restaurant[]>([]);
  const [global, setGlobal] = useState<GlobalAnalytics | null>(null);
  const [selected, setSelected] = useState<Restaurant | null>(null);
  const [venueData, setVenueData] = useState<ExplorerAnalytics | null>(null);
  const [detailShown, setDetailShown] = useState(false);
  const [search, setSearch] = useState('');
  const [period, setPeriod] = useState<Period>('year');
  const [fields, setFields] = useState<ConsoleFields>({ name: '', email: '', password: '' });
  const [onboarding, setOnboarding] = useState<NewRestaurant>(EMPTY_ONBOARDING);
  const [range, setRange] = useState<DateRange>(() => quickRange('today', new Date()));
  const [rangeRunning, setRangeRunning] = useState(false);
  const exportProgress = useExportProgress(ORDER_PAGE_SIZE);
  const [dialog, setDialog] = useState<OpenDialog>(null);
  const [updaterUrl, setUpdaterUrl] = useState(UPDATER_URL_PLACEHOLDER);
  const [supportNumber, setSupportNumber] = useState('');
  const [savingSettings, setSavingSettings] = useState(false);
  // The restaurant whose figures the detail may show: answers for any other are dropped.
  const shownVenueId = useRef<string | null>(null);

  const loadExplorerData = useCallback(async () => {
    try {
      const [list, figures] = await Promise.all([
        api.get<Restaurant[]>('/restaurants'),
        api.get<GlobalAnalytics>('/restaurants/analytics/global'),
      ]);
      setRestaurants(Array.isArray(list.data) ? list.data : []);
      setGlobal(figures.data ?? null);
    } catch (err) {
      console.error('Failed to fetch Super Admin data', describeApiError(err));
    }
  }, []);

  useEffect(() => {
    void loadExplorerData();
    systemSettingsApi
      .getSettings()
      .then(({ data }) => {
        if (data?.supportNumber) setSupportNumber(data.supportNumber);
      })
      .catch((err: unknown) => console.error('Failed to fetch system settings', describeApiError(err)));
  }, [loadExplorerData]);

  const openVenue = useCallback(async (restaurant: Restaurant) => {
    setSelected(restaurant);
    setFields((f) => ({ ...f, name: restaurant.name ?? '', email: restaurant.users?.[0]?.email ?? '' }));
    shownVenueId.current = restaurant.id;
    try {
      const { data } = await restaurantApi.getExplorerAnalytics(restaurant.id);
      if (shownVenueId.current !== restaurant.id) return;
      setVenueData(data);
      setDetailShown(true);
    } catch (err) {
      console.error('Failed to fetch venue intelligence', describeApiError(err));
      alert('Failed to fetch venue intelligence');
    }
  }, []);

  const selectedId = selected?.id ?? null;
  const deleteRestaurant = useCallback(
    async (id: string) => {
      if (!confirm('Are you absolutely sure? This will delete the restaurant and all its data (orders, menu, users) permanently.')) return;
      try {
        await restaurantApi.remove(id);
      } catch (err) {
        console.error('Failed to delete restaurant', describeApiError(err));
        alert('Failed to delete restaurant');
        return;
      }
      void loadExplorerData();
      if (id === selectedId) {
        shownVenueId.current = null;
        setDetailShown(false);
        setSelected(null);
        setVenueData(null);
      }
      alert('Restaurant purged successfully.');
    },
    [loadExplorerData, selectedId],
  );

  async function saveVenueDetails() {
    if (!selected) return;
    if (fields.name.trim() === '') {
      alert('Restaurant name cannot be empty.');
      return;
    }
    if (fields.email.trim() === '') {
      alert('Admin email cannot be empty.');
      return;
    }
    const { name, email } = fields;
    // The service's refusal stays off the screen, so the rule is checked, and explained, here.
    const emailChanged = email.trim().toLowerCase() !== (adminOf(selected)?.email ?? '');
    const problem =
      restaurantNameProblem(name, restaurants, selected.id, STAFF_EMAIL_DOMAIN) ??
      (emailChanged ? adminEmailProblem(email, STAFF_EMAIL_DOMAIN) : null);
    if (problem) {
      alert(problem);
      return;
    }
    const venueId = selected.id;
    try {
      await api.patch(`/restaurants/${seg(selected.id)}/settings`, { name, email });
    } catch (err) {
      console.error('Failed to update restaurant details', describeApiError(err));
      alert('Failed to update restaurant details.');
      return;
    }
    alert('Restaurant details updated successfully.');
    void loadExplorerData();
    // The answer may come after another venue was opened: that one keeps its own name.
    setSelected((r) => {
      if (!r || r.id !== venueId) return r;
      const users = [...(r.users ?? [])];
      if (users[0]) users[0] = { ...users[0], email };
      return { ...r, name, users };
    });
  }

  async function updateAdminPassword() {
    const admin = adminOf(selected);
    if (!admin) {
      alert('No admin user found for this restaurant.');
      return;
    }
    if (fields.password.trim() === '') {
      alert('Password cannot be empty.');
      return;
    }
    try {
      await userApi.updatePassword(admin.id, fields.password);
    } catch (err) {
      console.error('Failed to update admin password', describeApiError(err));
      alert('Failed to update admin password.');
      return;
    }
    alert('Admin password updated successfully.');
    setFields((f) => ({ ...f, password: '' }));
  }

  async function onboardRestaurant() {
    const problem =
      restaurantNameProblem(onboarding.name, restaurants, null, STAFF_EMAIL_DOMAIN) ?? adminEmailProblem(onboarding.adminEmail, STAFF_EMAIL_DOMAIN);
    if (problem) {
      alert(problem);
      return;
    }
    try {
      await api.post('/restaurants', { ...onboarding, adminName: 'Owner' });
    } catch (err) {
      console.error('Failed to create restaurant', describeApiError(err));
      alert('Failed to create restaurant');
      return;
    }
    setDialog(null);
    void loadExplorerData();
    alert('Restaurant and Admin account created successfully!');
  }

  async function saveGlobalSettings() {
    setSavingSettings(true);
    try {
      await systemSettingsApi.updateSettings({ supportNumber });
      alert('Global settings updated successfully');
      setDialog(null);
    } catch (err) {
      console.error('Failed to update system settings', describeApiError(err));
      alert('Failed to update system settings');
    } finally {
      setSavingSettings(false);
    }
  }

  function showPurged(venueId: string) {
    return (data: ExplorerAnalytics) => {
      if (shownVenueId.current === venueId) setVenueData(data);
    };
  }

  async function runRangeExport() {
    if (!selected) return;
    setRangeRunning(true);
    const progress = exportProgress.start();
    try {
      await exportRangeCsv(selected, range, progress);
    } finally {
      setRangeRunning(false);
      progress(null);
    }
  }

  function runMonthExport(venue: Restaurant, month: string) {
    const progress = exportProgress.start();
    void exportMonthCsv(venue, month, new Date(), progress).finally(() => progress(null));
  }

  const shown = useMemo(() => searchRestaurants(restaurants, search), [restaurants, search]);
  const figures = useMemo(() => breakdownById(global), [global]);
  const [revealed, moreMarker] = useRevealedCount(shown.length, search);

  if (detailShown && selected && venueData) {
    return (
      <VenueDetail
        restaurant={selected}
        data={venueData}
        period={period}
        onPeriod={setPeriod}
        onBack={() => setDetailShown(false)}
        onDelete={() => void deleteRestaurant(selected.id)}
        range={range}
        onRangeChange={setRange}
        rangeRunning={rangeRunning}
        onExportRange={() => void runRangeExport()}
        onExportMonth={(month) => runMonthExport(selected, month)}
        exportProgress={exportProgress.text}
        onPurgeMonth={(month) => void purgeMonth(selected, month, showPurged(selected.id))}
        onPurgeCurrentMonth={() => void purgeCurrentMonth(selected, showPurged(selected.id))}
        fields={fields}
        onFields={setFields}
        onSaveDetails={() => void saveVenueDetails()}
        onUpdatePassword={() => void updateAdminPassword()}
      />
    );
  }

  return (
    <div className="space-y-8 p-8 fade-in">
      <div className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <div className="text-xs font-black tracking-widest text-primary uppercase">Plovani Network</div>
          <h1 className="text-4xl text-accent">Restaurant Explorer</h1>
        </div>
        <div className="ml-auto flex flex-wrap justify-end gap-2">
          <button type="button" className="btn gap-2 bg-gray-700 text-white hover:bg-gray-800" onClick={() => setDialog('settings')}>
            <FileText className="h-4 w-4" />
            Global Settings
          </button>
          <button type="button" className="btn gap-2 bg-blue-600 text-white hover:bg-blue-700" onClick={() => setDialog('updates')}>
            <Download className="h-4 w-4" />
            OTA Updates
          </button>
          <button type="button" className="btn btn-primary gap-2" onClick={() => setDialog('onboard')}>
            <Plus className="h-4 w-4" />
            Onboard New Venue
          </button>
        </div>
      </div>

      <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-4">
        <div className="relative overflow-hidden rounded-[2rem] bg-accent p-6 text-white shadow-md">
          <Globe className="absolute -right-6 -bottom-6 h-32 w-32 opacity-10" />
          <div className="relative text-[11px] font-black tracking-widest uppercase opacity-70">Global GMV</div>
          <div className="@container relative mt-3">
            <div className="font-black whitespace-nowrap" style={figureSize(formatMoneyGrouped(global?.overview?.totalRevenue))}>
              {formatMoneyGrouped(global?.overview?.totalRevenue)}
            </div>
          </div>
        </div>
        <div className="rounded-[2rem] border border-border bg-white p-6 shadow-md">
          <div className="text-[11px] font-black tracking-widest text-secondary uppercase">Active Venues</div>
          <div className="mt-3 text-3xl font-black text-primary">{restaurants.length}</div>
        </div>
        <div className="rounded-[2rem] border border-border bg-white p-6 shadow-md">
          <div className="text-[11px] font-black tracking-widest text-secondary uppercase">Total Orders</div>
          <div className="mt-3 text-3xl font-black text-accent">{global?.overview?.totalOrders ?? 0}</div>
        </div>
        <div className="rounded-[2rem] bg-primary p-6 text-white shadow-md">
          <div className="text-[11px] font-black tracking-widest uppercase opacity-70">Avg. Outlet Rev</div>
          <div className="@container mt-3">
            <div className="font-black whitespace-nowrap" style={figureSize(`₹${averageOutletRevenue(global, restaurants.length).toLocaleString()}`)}>
              ₹{averageOutletRevenue(global, restaurants.length).toLocaleString()}
            </div>
          </div>
        </div>
      </div>

      <div className="flex gap-4">
        <div className="relative flex-1">
          <Search className="absolute top-1/2 left-5 h-5 w-5 -translate-y-1/2 text-secondary" />
          <input
            type="text"
            className="input py-4 pl-14 text-lg"
            placeholder="Search by venue name, location or manager email..."
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        <button type="button" className="btn btn-secondary gap-2">
          <Filter className="h-4 w-4" />
          Advanced
        </button>
      </div>

      {shown.length === 0 ? (
        <div className="flex flex-col items-center justify-center py-20 text-secondary">
          <Search className="h-16 w-16 opacity-30" />
          <p className="mt-4 text-lg font-bold">No venues matching your query</p>
        </div>
      ) : (
        <>
          <div className="grid grid-cols-1 gap-6 md:grid-cols-2 xl:grid-cols-3" data-testid="venue-grid">
            {shown.slice(0, revealed).map((r) => (
              <RestaurantCard key={r.id} restaurant={r} figures={figures.get(r.id)} onOpen={openVenue} onDelete={deleteRestaurant} />
            ))}
          </div>
          {revealed < shown.length && <div ref={moreMarker} className="h-px" aria-hidden="true" />}
        </>
      )}

      {dialog === 'onboard' && (
        <OnboardDialog form={onboarding} onForm={setOnboarding} onSubmit={() => void onboardRestaurant()} onClose={() => setDialog(null)} />
      )}
      {dialog === 'settings' && (
        <GlobalSettingsDialog
          supportNumber={supportNumber}
          onSupportNumber={setSupportNumber}
          saving={savingSettings}
          onSubmit={() => void saveGlobalSettings()}
          onClose={() => setDialog(null)}
        />
      )}
      {dialog === 'updates' && <UpdatesDialog url={updaterUrl} onUrl={setUpdaterUrl} onClose={() => setDialog(null)} />}
    </div>
  );
}
