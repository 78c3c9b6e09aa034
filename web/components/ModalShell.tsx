import { X } from 'lucide-react';
import type { ReactNode } from 'react';
import { Overlay } from './Overlay';

interface ShellProps {
  /** Names the dialog, as its role's accessible name. */
  label: string;
  width?: 'max-w-md' | 'max-w-sm';
  children: ReactNode;
}

/** The dimmed overlay and white card the floor, order-screen and coupon dialogs sit in. */
export function ModalShell({ label, width = 'max-w-md', children }: ShellProps) {
  return (
    <Overlay className="flex overflow-y-auto bg-black/50 p-4 backdrop-blur-sm" label={label}>
      <div className={`m-auto w-full ${width} rounded-3xl bg-white p-6 shadow-2xl`}>{children}</div>
    </Overlay>
  );
}

/** A title with a line under it and a close cross beside. */
export function ModalHeader({ title, subtitle, onClose }: { title: string; subtitle: string; onClose: () => void }) {
  return (
    <div className="flex items-start justify-between gap-3">
      <div className="min-w-0">
        <h3 className="text-2xl [overflow-wrap:anywhere]">{title}</h3>
        <p className="mt-1 text-secondary">{subtitle}</p>
      </div>
      <button type="button" aria-label="Close" onClick={onClose} className="p-1 text-secondary hover:text-primary">
        <X size={22} />
      </button>
    </div>
  );
}
