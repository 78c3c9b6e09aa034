import { HashRouter, Navigate, Route, Routes } from 'react-router';
import AnalyticsPage from '../pages/analytics/AnalyticsPage';
import CouponsPage from '../pages/coupons/CouponsPage';
import DashboardPage from '../pages/dashboard/DashboardPage';
import LoginPage from '../pages/login/LoginPage';
import MenuPage from '../pages/menu/MenuPage';
import RestaurantExplorerPage from '../pages/explorer/RestaurantExplorerPage';
import NetworkDashboardPage from '../pages/network/NetworkDashboardPage';
import PosPage from '../pages/pos/PosPage';
import SettingsPage from '../pages/settings/SettingsPage';
import TablesPage from '../pages/tables/TablesPage';
import AppLayout from './AppLayout';
import RoleGuard from './RoleGuard';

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
