import { useRef, useState } from 'react';
import { exportProgressText, type ReadProgress } from '../lib/exportProgress';

export type ProgressReporter = (at: ReadProgress | null) => void;

/**
 * The progress text of the latest export a screen started. `start` answers the reporter of a new
 * export; once a later one has started, an earlier one's reports no longer show.
 */
export function useExportProgress(pageSize: number): { text: string | null; start: () => ProgressReporter } {
  const [at, setAt] = useState<ReadProgress | null>(null);
  const latest = useRef(0);
  const start = () => {
    const mine = ++latest.current;
    setAt(null);
    return (next: ReadProgress | null) => {
      if (mine === latest.current) setAt(next);
    };
  };
  return { text: exportProgressText(at, pageSize), start };
}
