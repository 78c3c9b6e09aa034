import { CalendarDays, Download, FileText, LoaderCircle } from 'lucide-react';
import { quickRange, type DateRange, type QuickRange } from '../../lib/salesRanges';

interface Props {
  range: DateRange;
  onRangeChange: (range: DateRange) => void;
  running: boolean;
  onExport: () => void;
  progress: string | null;
}

const QUICK: [QuickRange, string][] = [
  ['today', 'Today'],
  ['month', 'This Month'],
  ['year', 'This Year'],
];

export default function RangeExportCard({ range, onRangeChange, running, onExport, progress }: Props) {
  return (
    <section className="card p-6" aria-label="Financial Intelligence">
      <div className="mb-6 flex items-center justify-between">
        <div className="flex items-center gap-4">
          <div className="flex h-12 w-12 items-center justify-center rounded-2xl bg-primary text-white">
            <Download className="h-5 w-5" />
          </div>
          <div>
            <h2 className="text-xl text-accent">Financial Intelligence</h2>
            <p className="text-sm text-secondary">Granular Data Extraction</p>
          </div>
        </div>
        <span className="badge bg-green-50 text-success">Ready for Export</span>
      </div>
      <div className="flex flex-wrap items-end gap-4">
        <label className="min-w-40 flex-1">
          <span className="mb-1 block text-xs font-black tracking-widest text-secondary uppercase">Analysis Start</span>
          <span className="relative block">
            <CalendarDays className="pointer-events-none absolute top-1/2 left-4 h-4 w-4 -translate-y-1/2 text-secondary" />
            <input
              type="date"
              className="input pl-11"
              value={range.start}
              onChange={(e) => onRangeChange({ ...range, start: e.target.value })}
            />
          </span>
        </label>
        <label className="min-w-40 flex-1">
          <span className="mb-1 block text-xs font-black tracking-widest text-secondary uppercase">Analysis End</span>
          <span className="relative block">
            <CalendarDays className="pointer-events-none absolute top-1/2 left-4 h-4 w-4 -translate-y-1/2 text-secondary" />
            <input
              type="date"
              className="input pl-11"
              value={range.end}
              onChange={(e) => onRangeChange({ ...range, end: e.target.value })}
            />
          </span>
        </label>
        <button type="button" className="btn btn-primary gap-2" disabled={running} onClick={onExport} aria-label="Generate CSV">
          {running ? <LoaderCircle className="h-5 w-5 animate-spin" /> : <FileText className="h-5 w-5" />}
          {!running && 'Generate CSV'}
        </button>
      </div>
      <div className="mt-4 flex gap-2">
        {QUICK.map(([kind, label]) => (
          <button
            key={kind}
            type="button"
            className="rounded-lg border border-border px-3 py-1.5 text-xs font-bold text-secondary hover:border-primary hover:text-primary"
            onClick={() => onRangeChange(quickRange(kind, new Date()))}
          >
            {label}
          </button>
        ))}
      </div>
      {progress && (
        <p role="status" className="mt-4 text-sm text-secondary">
          {progress}
        </p>
      )}
    </section>
  );
}
