import { lazy } from 'react';
import { HashRouter, Navigate, Route, Routes } from 'react-router';
import LoginPage from '../pages/login/LoginPage';
import AppLayout from './AppLayout';
import RoleGuard from './RoleGuard';
import { loadScreen } from './screens';

// The sign-in page and the shell come with the first script; each screen, and the chart
// library with the two that draw charts, is evaluated when its route is first shown.
const DashboardPage = lazy(loadScreen.dashboard);
const PosPage = lazy(loadScreen.pos);
const TablesPage = lazy(loadScreen.tables);
const MenuPage = lazy(loadScreen.menu);
const CouponsPage = lazy(loadScreen.coupons);
const AnalyticsPage = lazy(loadScreen.analytics);
const SettingsPage = lazy(loadScreen.settings);
const NetworkDashboardPage = lazy(loadScreen.network);
const RestaurantExplorerPage = lazy(loadScreen.explorer);

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/login" element={<LoginPage />} />
      <Route path="/" element={<RoleGuard><AppLayout /></RoleGuard>}>
        <Route index element={<RoleGuard roles={['ADMIN']}><DashboardPage /></RoleGuard>} />
        <Route path="pos" element={<RoleGuard roles={['ADMIN', 'STAFF']}><PosPage /></RoleGuard>} />
        <Route path="tables" element={<RoleGuard roles={['ADMIN', 'STAFF']}><TablesPage /></RoleGuard>} />
        <Route path="menu" element={<RoleGuard roles={['ADMIN']}><MenuPage /></RoleGuard>} />
        <Route path="coupons" element={<RoleGuard roles={['ADMIN']}><CouponsPage /></RoleGuard>} />
        <Route path="analytics" element={<RoleGuard roles={['ADMIN']}><AnalyticsPage /></RoleGuard>} />
        <Route path="settings" element={<RoleGuard><SettingsPage /></RoleGuard>} />
        <Route path="super-admin-dashboard" element={<RoleGuard roles={['SUPER_ADMIN']}><NetworkDashboardPage /></RoleGuard>} />
        <Route path="super-admin" element={<RoleGuard roles={['SUPER_ADMIN']}><RestaurantExplorerPage /></RoleGuard>} />
      </Route>
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}

export default function App() {
  return (
    <HashRouter>
      <AppRoutes />
    </HashRouter>
  );
}
