import type { ReactNode } from 'react';

/** A screen's loading state, centred in the content area below the shell's 6rem header. */
export function ScreenLoading({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex h-[calc(100vh-6rem)] items-center justify-center" role="status" aria-label={label}>
      {children}
    </div>
  );
}

export function Spinner() {
  return <div className="h-12 w-12 animate-spin rounded-full border-4 border-primary border-t-transparent" />;
}
