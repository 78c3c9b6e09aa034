import type { ReactNode } from 'react';
import { createPortal } from 'react-dom';

/**
 * A dialog's dimmed backdrop, drawn on the page's body: inside a screen, any transform or filter
 * of an ancestor would make `fixed` relative to that ancestor instead of the window.
 */
export function Overlay({ className, children, label }: { className: string; children: ReactNode; label?: string }) {
  return createPortal(
    <div className={`fixed inset-0 z-50 ${className}`} data-overlay="" {...(label ? { role: 'dialog', 'aria-label': label } : {})}>
      {children}
    </div>,
    document.body,
  );
}
