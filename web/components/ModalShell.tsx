import { X } from 'lucide-react';
import type { ReactNode } from 'react';

interface ShellProps {
  /** Names the dialog, as its role's accessible name. */
  label: string;
  width?: 'max-w-md' | 'max-w-sm';
  children: ReactNode;
}

/** The dimmed overlay and white card the floor, order-screen and coupon dialogs sit in. */
export function ModalShell({ label, width = 'max-w-md', children }: ShellProps) {
  return (
    <div className="fixed inset-0 z-50 flex bg-black/50 p-4 backdrop-blur-sm" role="dialog" aria-label={label}>
      <div className={`m-auto w-full ${width} rounded-3xl bg-white p-6 shadow-2xl`}>{children}</div>
    </div>
  );
}

/** A title with a line under it and a close cross beside. */
export function ModalHeader({ title, subtitle, onClose }: { title: string; subtitle: string; onClose: () => void }) {
  return (
    <div className="flex items-start justify-between">
      <div>
        <h3 className="text-2xl">{title}</h3>
        <p className="mt-1 text-secondary">{subtitle}</p>
      </div>
      <button type="button" aria-label="Close" onClick={onClose} className="p-1 text-secondary hover:text-primary">
        <X size={22} />
      </button>
    </div>
  );
}
