// Which of the settings screen's tabs a role sees, and where it starts.
import type { Role } from '../../lib/types';

export type SettingsTab = 'Restaurant' | 'Staff Management' | 'Account Security' | 'Terminal Settings';

const ALL_TABS: ReadonlyArray<{ tab: SettingsTab; shownTo: (role: string | undefined) => boolean }> = [
  { tab: 'Restaurant', shownTo: (role) => role === 'ADMIN' },
  { tab: 'Staff Management', shownTo: (role) => role === 'ADMIN' },
  { tab: 'Account Security', shownTo: (role) => role !== 'STAFF' },
  { tab: 'Terminal Settings', shownTo: () => true },
];

/** The tabs this role sees, left to right. */
export function visibleTabs(role: Role | string | undefined): SettingsTab[] {
  return ALL_TABS.filter((entry) => entry.shownTo(role)).map((entry) => entry.tab);
}

/** The first tab the role sees, so the screen never opens on a panel it hides. */
export function initialTab(role: Role | string | undefined): SettingsTab {
  return visibleTabs(role)[0] ?? 'Terminal Settings';
}
