import { Suspense, useEffect, useState } from 'react';
import { LogOut, Search } from 'lucide-react';
import { NavLink, Outlet, useNavigate } from 'react-router';
import { cn } from '../components/cn';
import { initialOf } from '../lib/initial';
import { useAppStore } from '../store/appStore';
import SyncRunner from '../sync/SyncRunner';
import { prefetchScreens } from './screens';
import { visibleEntries } from './sidebar';

export default function AppLayout() {
  const user = useAppStore((s) => s.user);
  const logout = useAppStore((s) => s.logout);
  const navigate = useNavigate();
  const [search, setSearch] = useState('');
  const entries = visibleEntries(user?.role, search);
  // After the first screen's own effects (children's run first), so its requests go ahead.
  useEffect(prefetchScreens, []);

  function signOut() {
    logout();
    navigate('/login');
  }

  return (
    <div className="flex h-screen overflow-hidden bg-background">
      <aside className="flex w-72 shrink-0 flex-col border-r border-border bg-white">
        <div className="flex items-center gap-3 px-6 pt-8 pb-6">
          <img src="/logo.png" alt="Plovani Logo" className="h-12 w-12 rounded-xl" />
          <div>
            <div className="text-xl font-black tracking-tight text-accent">Plovani</div>
            <div className="text-xs font-medium text-secondary">Smart POS System</div>
          </div>
        </div>
        <div className="px-6 pb-4">
          <div className="relative">
            <Search className="absolute top-1/2 left-4 h-4 w-4 -translate-y-1/2 text-secondary" />
            <input
              type="text"
              className="input pl-10 text-sm"
              placeholder="Search features..."
              value={search}
              onChange={(e) => setSearch(e.target.value)}
            />
          </div>
        </div>
        <nav className="flex-1 overflow-y-auto px-4">
          <h2 className="px-3 pb-2 text-[11px] font-black tracking-widest text-secondary uppercase">Main Menu</h2>
          <ul className="space-y-1">
            {entries.map((entry) => (
              <li key={entry.route}>
                <NavLink
                  to={entry.route}
                  end
                  className={({ isActive }) =>
                    cn(
                      'flex items-center gap-3 rounded-xl px-4 py-3 text-sm font-semibold text-secondary transition-all hover:bg-primary-light hover:text-primary',
                      isActive && 'scale-[1.02] bg-primary text-white shadow-lg shadow-primary/20 hover:bg-primary hover:text-white',
                    )
                  }
                >
                  {({ isActive }) => (
                    <>
                      <entry.icon className="h-5 w-5" />
                      <span className="flex-1">{entry.label}</span>
                      {isActive && <span className="h-1.5 w-1.5 rounded-full bg-white" />}
                    </>
                  )}
                </NavLink>
              </li>
            ))}
          </ul>
        </nav>
        <div className="border-t border-border p-4">
          <button type="button" className="btn btn-secondary w-full gap-2" onClick={signOut}>
            <LogOut className="h-4 w-4" />
            Logout Account
          </button>
        </div>
      </aside>
      <div className="flex min-w-0 flex-1 flex-col">
        <header className="flex h-24 shrink-0 items-center justify-between border-b border-border bg-white/80 px-8 backdrop-blur">
          <div className="flex min-w-0 items-center gap-6">
            <div className="min-w-0">
              <div className="text-xs font-medium text-secondary">Welcome back</div>
              <div className="max-w-[24rem] truncate text-lg font-bold text-accent">{user?.name || 'Administrator'}</div>
            </div>
            <SyncRunner />
          </div>
          <div className="flex items-center gap-4">
            <div className="text-right">
              <div className="text-sm font-bold text-accent">{user?.role || 'Staff'}</div>
              <div className="text-xs font-medium text-success">Live Now</div>
            </div>
            <div className="flex h-12 w-12 items-center justify-center rounded-xl bg-gradient-to-br from-primary to-rose-400 text-lg font-black text-white">
              {initialOf(user?.name, 'A')}
            </div>
          </div>
        </header>
        <main className="flex-1 overflow-y-auto bg-[#F8F8F8]">
          <div className="mx-auto max-w-7xl">
            {/* A screen's own code is fetched from the embedded files the first time it is shown. */}
            <Suspense fallback={null}>
              <Outlet />
            </Suspense>
          </div>
        </main>
      </div>
    </div>
  );
}
