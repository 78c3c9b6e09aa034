import type { ReactNode } from 'react';
import { Navigate, useLocation } from 'react-router';
import { getToken } from '../lib/authToken';
import type { Role } from '../lib/types';
import { useAppStore } from '../store/appStore';
import { homeRouteOf } from './homeRoute';

interface RoleGuardProps {
  children: ReactNode;
  roles?: Role[];
}

export default function RoleGuard({ children, roles }: RoleGuardProps) {
  // Subscribing to the user redraws the guard on every sign-in and logout.
  const user = useAppStore((s) => s.user);
  const { pathname } = useLocation();
  if (!getToken() || !user) return <Navigate to="/login" replace />;
  if (roles && !roles.includes(user.role)) {
    const home = homeRouteOf(user.role);
    // A role that has no home of its own would be sent round in circles: show nothing.
    if (home === pathname) return null;
    return <Navigate to={home} replace />;
  }
  return <>{children}</>;
}
