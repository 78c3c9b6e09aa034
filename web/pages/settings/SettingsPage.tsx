import { Loader2, Settings } from 'lucide-react';
import { useCallback, useEffect, useRef, useState } from 'react';
import { apiErrorMessage, describeApiError, restaurantApi, userApi } from '../../api';
import { STAFF_EMAIL_DOMAIN } from '../../lib/config';
import { isDesktopHost, selectDirectory } from '../../lib/desktop';
import { staffLoginEmail, staffLoginProblem } from '../../lib/staffLogin';
import type { User } from '../../lib/types';
import { cn } from '../../components/cn';
import { ScreenLoading } from '../../components/ScreenLoading';
import { useAppStore } from '../../store/appStore';
import { EMPTY_RESTAURANT_FORM, restaurantFormOf, restaurantSettingsBody, type RestaurantForm } from './restaurantForm';
import { RestaurantPanel } from './RestaurantPanel';
import { EMPTY_PASSWORD_FORM, SecurityPanel, type PasswordForm } from './SecurityPanel';
import { initialTab, visibleTabs, type SettingsTab } from './settingsTabs';
import { EMPTY_STAFF_FORM, StaffPanel, type StaffForm } from './StaffPanel';
import { TerminalPanel } from './TerminalPanel';

export default function SettingsPage() {
  const user = useAppStore((s) => s.user);
  const localOrdersPath = useAppStore((s) => s.localOrdersPath);
  const setLocalOrdersPath = useAppStore((s) => s.setLocalOrdersPath);
  const role = user?.role;
  const restaurantId = user?.restaurantId ?? null;

  const [activeTab, setActiveTab] = useState<SettingsTab>(() => initialTab(role));
  const [loading, setLoading] = useState(true);
  const [form, setForm] = useState<RestaurantForm>(EMPTY_RESTAURANT_FORM);
  const [restaurantLoaded, setRestaurantLoaded] = useState(false);
  const [saving, setSaving] = useState(false);
  const [staff, setStaff] = useState<User[]>([]);
  const [staffSearch, setStaffSearch] = useState('');
  const [staffForm, setStaffForm] = useState<StaffForm>(EMPTY_STAFF_FORM);
  const [creatingStaff, setCreatingStaff] = useState(false);
  const [passwordForm, setPasswordForm] = useState<PasswordForm>(EMPTY_PASSWORD_FORM);
  const [updating, setUpdating] = useState(false);
  // Flags read by the handlers themselves, so a fast second press cannot start a second call.
  const busy = useRef({ saving: false, updating: false });

  const loadStaff = useCallback(async () => {
    if ((role !== 'ADMIN' && role !== 'SUPER_ADMIN') || !restaurantId) return;
    try {
      const { data } = await userApi.findAll(restaurantId);
      setStaff(Array.isArray(data) ? data : []);
    } catch (error) {
      console.error('Failed to fetch staff', describeApiError(error));
    }
  }, [role, restaurantId]);

  const loadRestaurant = useCallback(async () => {
    if (!restaurantId && role !== 'SUPER_ADMIN') {
      setLoading(false);
      return;
    }
    setLoading(true);
    setRestaurantLoaded(false);
    try {
      if (restaurantId) {
        const { data } = await restaurantApi.getById(restaurantId);
        setForm(restaurantFormOf(data));
        setRestaurantLoaded(true);
      }
    } catch (error) {
      console.error('Failed to fetch settings', describeApiError(error));
    } finally {
      setLoading(false);
    }
  }, [restaurantId, role]);

  useEffect(() => {
    setActiveTab(initialTab(user?.role));
    void loadRestaurant();
    void loadStaff();
  }, [user, loadRestaurant, loadStaff]);

  const chooseTab = (tab: SettingsTab) => {
    setActiveTab(tab);
    setStaffSearch('');
  };

  const saveRestaurant = async () => {
    if (!restaurantId || !restaurantLoaded || busy.current.saving) return;
    busy.current.saving = true;
    setSaving(true);
    try {
      await restaurantApi.updateSettings(restaurantId, restaurantSettingsBody(form));
      window.alert('Restaurant settings updated successfully!');
    } catch (error) {
      console.error('Failed to update settings', describeApiError(error));
      window.alert('Failed to update settings');
    } finally {
      busy.current.saving = false;
      setSaving(false);
    }
  };

  // A second tap while the first is on its way would send the same login again.
  const createStaff = async () => {
    if (!restaurantId || creatingStaff) return;
    setCreatingStaff(true);
    try {
      await userApi.create({ ...staffForm, restaurantId, role: 'STAFF' });
      setStaffForm(EMPTY_STAFF_FORM);
      void loadStaff();
      window.alert('Staff account created successfully!');
    } catch (error) {
      window.alert(apiErrorMessage(error) ?? 'Failed to create staff account');
    } finally {
      setCreatingStaff(false);
    }
  };

  const deleteStaff = async (account: User) => {
    if (!window.confirm('Are you sure you want to delete this staff account?')) return;
    try {
      await userApi.remove(account.id);
      await loadStaff();
    } catch (error) {
      console.error('Failed to delete staff', describeApiError(error));
      window.alert('Failed to delete staff');
    }
  };

  const changePassword = async () => {
    if (passwordForm.newPassword !== passwordForm.confirmPassword) {
      window.alert('Passwords do not match');
      return;
    }
    if (passwordForm.newPassword.length < 6) {
      window.alert('Password must be at least 6 characters');
      return;
    }
    if (!user || busy.current.updating) return;
    busy.current.updating = true;
    setUpdating(true);
    try {
      await userApi.updatePassword(user.id, passwordForm.newPassword);
      setPasswordForm(EMPTY_PASSWORD_FORM);
      window.alert('Password updated successfully!');
    } catch (error) {
      console.error('Failed to change password', describeApiError(error));
      window.alert('Failed to change password');
    } finally {
      busy.current.updating = false;
      setUpdating(false);
    }
  };

  const browseFolder = async () => {
    const path = await selectDirectory();
    if (typeof path !== 'string' || path === '') return;
    setLocalOrdersPath(path);
    window.alert(`Success! Selected local storage directory: ${path}`);
  };

  if (loading) {
    return (
      <ScreenLoading label="Loading settings">
        <Loader2 className="animate-spin text-primary" size={40} />
      </ScreenLoading>
    );
  }

  const tabs = visibleTabs(role);
  const shows = (tab: SettingsTab) => activeTab === tab && tabs.includes(tab);
  const loginPreview = staffLoginEmail(staffForm.email, form.name, STAFF_EMAIL_DOMAIN);

  return (
    <div className="space-y-6 p-8">
      <div className="flex items-center gap-4">
        <span className="rounded-2xl bg-primary-light p-3 text-primary">
          <Settings size={28} />
        </span>
        <div>
          <h1 className="text-3xl">Control Center</h1>
          <p className="text-secondary">Configure your account and platform experience</p>
        </div>
      </div>

      <div className="flex flex-wrap gap-2" role="tablist">
        {tabs.map((tab) => (
          <button
            key={tab}
            type="button"
            role="tab"
            aria-selected={activeTab === tab}
            onClick={() => chooseTab(tab)}
            className={cn('btn', activeTab === tab ? 'btn-primary' : 'btn-secondary')}
          >
            {tab}
          </button>
        ))}
      </div>

      {shows('Restaurant') && (
        <RestaurantPanel form={form} loaded={restaurantLoaded} saving={saving} onChange={setForm} onSave={() => void saveRestaurant()} />
      )}
      {shows('Staff Management') && (
        <StaffPanel
          form={staffForm}
          loginPreview={loginPreview}
          loginProblem={staffLoginProblem(staffForm.email)}
          staff={staff}
          search={staffSearch}
          ownId={user?.id}
          creating={creatingStaff}
          onFormChange={setStaffForm}
          onSearchChange={setStaffSearch}
          onCreate={() => void createStaff()}
          onDelete={(account) => void deleteStaff(account)}
        />
      )}
      {shows('Account Security') && (
        <SecurityPanel form={passwordForm} updating={updating} onChange={setPasswordForm} onSubmit={() => void changePassword()} />
      )}
      {shows('Terminal Settings') && (
        <TerminalPanel desktop={isDesktopHost} folder={localOrdersPath} onBrowse={() => void browseFolder()} />
      )}
    </div>
  );
}
