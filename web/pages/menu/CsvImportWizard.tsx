import { CircleAlert, CircleCheck, Download, FileText, Upload, X } from 'lucide-react';
import { useRef, useState, type ReactNode } from 'react';
import { cn } from '../../components/cn';
import { Overlay } from '../../components/Overlay';
import { CSV_MIME_TYPE, downloadText } from '../../lib/csvDelivery';
import { canImport, type ImportTarget } from '../../lib/menuImportRows';
import { MENU_TEMPLATE_NAME, MENU_TEMPLATE_TEXT } from '../../lib/menuTemplate';
import { formatMoney } from '../../lib/money';
import { useCsvImport, type CsvImportState } from './useCsvImport';

/** A download in the desktop host as in a browser: the template never goes to the save dialog. */
export function downloadMenuTemplate(): void {
  downloadText(MENU_TEMPLATE_TEXT, MENU_TEMPLATE_NAME, CSV_MIME_TYPE);
}

const MAPPING_LISTS: ReadonlyArray<{ label: string; target: ImportTarget }> = [
  { label: 'Item Title / Name *', target: 'name' },
  { label: 'Price *', target: 'price' },
  { label: 'Category *', target: 'category' },
  { label: 'Description (Optional)', target: 'description' },
  // Any column may be left out, an automatically mapped one too.
  { label: 'Image / Emoji (Optional)', target: 'image' },
  { label: 'Availability (Optional)', target: 'isAvailable' },
];

// Enough to find the rows to mend; the count says how many more there are.
const PROBLEMS_SHOWN = 10;

const REQUIRED_COLUMNS: ReadonlyArray<[string, string]> = [
  ['Item Name', " (used for the item's title)"],
  ['Price', ' (numeric value, e.g., 299)'],
  ['Category', ' (category will be matched or auto-created)'],
];

function UploadView({ state, onCancel }: { state: CsvImportState; onCancel: () => void }) {
  const picker = useRef<HTMLInputElement>(null);
  const [dragOver, setDragOver] = useState(false);
  return (
    <div className="space-y-6">
      <div
        role="button"
        tabIndex={0}
        data-testid="csv-drop-zone"
        className={cn(
          'flex cursor-pointer flex-col items-center gap-3 rounded-3xl border-2 border-dashed border-border p-10 text-center transition-colors',
          dragOver && 'border-green-500 bg-green-50',
        )}
        onClick={() => picker.current?.click()}
        onKeyDown={(e) => (e.key === 'Enter' || e.key === ' ') && picker.current?.click()}
        onDragOver={(e) => {
          e.preventDefault();
          setDragOver(true);
        }}
        onDragLeave={() => setDragOver(false)}
        onDrop={(e) => {
          e.preventDefault();
          setDragOver(false);
          const first = e.dataTransfer.files[0];
          if (first) void state.acceptCsvFile(first);
        }}
      >
        <Upload className="h-10 w-10 text-green-600" />
        <p className="text-lg font-bold">Drag &amp; Drop CSV File</p>
        <p className="text-sm text-secondary">Or click to select from your local drive. Only standard CSV spreadsheets are supported.</p>
        <span className="badge bg-background text-secondary">Maximum size: 5MB</span>
        <input
          ref={picker}
          type="file"
          accept=".csv"
          data-testid="csv-file-input"
          className="hidden"
          onClick={(e) => e.stopPropagation()}
          onChange={(e) => {
            const chosen = e.target.files?.[0];
            // Emptied, so choosing the same file again is noticed.
            e.target.value = '';
            if (chosen) void state.acceptCsvFile(chosen);
          }}
        />
      </div>
      <div className="flex gap-3 rounded-2xl bg-amber-50 p-4 text-sm text-amber-900">
        <CircleAlert className="h-5 w-5 shrink-0" />
        <div>
          <p className="font-bold">Required CSV Columns:</p>
          <ul className="mt-1 space-y-0.5">
            {REQUIRED_COLUMNS.map(([name, note]) => (
              <li key={name}>
                <strong>{name}</strong>
                {note}
              </li>
            ))}
          </ul>
        </div>
      </div>
      <div className="flex justify-between gap-3">
        <button type="button" className="btn btn-secondary gap-2" onClick={downloadMenuTemplate}>
          <Download className="h-4 w-4" />
          Download Sample Template
        </button>
        <button type="button" className="btn btn-secondary" onClick={onCancel}>
          Cancel
        </button>
      </div>
    </div>
  );
}

function MappingView({ state }: { state: CsvImportState }) {
  const { file, columns, rows, mapping, preview, validRows, problems } = state;
  const ready = canImport(mapping) && problems.length === 0;
  return (
    <div className="space-y-6">
      <div className="flex items-center gap-4 rounded-2xl border border-border p-4">
        <FileText className="h-8 w-8 text-green-600" />
        <div className="min-w-0 flex-1">
          <p className="truncate font-bold">{file?.name}</p>
          <p className="text-sm text-secondary">
            {((file?.size ?? 0) / 1024).toFixed(1)} KB • {rows.length} rows found
          </p>
        </div>
        <button type="button" className="text-sm font-bold text-primary hover:underline" onClick={state.clearFile}>
          Change File
        </button>
      </div>

      <div>
        <h3 className="mb-3 text-lg">Columns Mapping</h3>
        <div className="grid grid-cols-2 gap-4">
          {MAPPING_LISTS.map(({ label, target }) => (
            <label key={target} className="block">
              <span className="mb-1 block text-sm font-bold text-secondary">{label}</span>
              <select className="input" value={mapping[target]} onChange={(e) => state.mapColumn(target, e.target.value)}>
                <option value="">-- Choose Column --</option>
                {columns.map((column, index) => (
                  <option key={index} value={column}>
                    {column}
                  </option>
                ))}
              </select>
            </label>
          ))}
        </div>
      </div>

      <div>
        <div className="mb-3 flex items-baseline justify-between">
          <h3 className="text-lg">Catalog Preview</h3>
          <span className="text-xs text-secondary">Showing first 5 rows</span>
        </div>
        <table className="w-full table-fixed text-left text-sm">
          <thead className="text-xs font-black tracking-widest text-secondary uppercase">
            <tr>
              <th className="w-2/5 py-2 pr-3">Item</th>
              <th className="py-2 pr-3">Category</th>
              <th className="py-2 pr-3">Price</th>
              <th className="py-2">Status</th>
            </tr>
          </thead>
          <tbody>
            {preview.slice(0, 5).map((row, index) => (
              <tr key={index} data-testid="preview-row" className="border-t border-border">
                <td className="py-2 pr-3">
                  {row.name ? <div className="font-bold break-words">{row.name}</div> : <div className="text-secondary italic">Missing Title</div>}
                  {row.description && <div className="truncate text-xs text-secondary">{row.description}</div>}
                </td>
                <td className="truncate py-2 pr-3">{row.category}</td>
                <td className="py-2 pr-3">{formatMoney(row.price)}</td>
                <td className="py-2">
                  {row.isAvailable ? (
                    <span className="badge bg-green-100 text-green-700">Available</span>
                  ) : (
                    <span className="badge bg-gray-100 text-gray-500">Hidden</span>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>

      {problems.length > 0 && (
        <div data-testid="import-problems" className="flex gap-3 rounded-2xl bg-primary-light p-4 text-sm text-primary">
          <CircleAlert className="h-5 w-5 shrink-0" />
          <div>
            <p className="font-bold">This file cannot be imported as it stands:</p>
            <ul className="mt-1 space-y-0.5">
              {problems.slice(0, PROBLEMS_SHOWN).map((problem) => (
                <li key={problem}>{problem}</li>
              ))}
            </ul>
            {problems.length > PROBLEMS_SHOWN && <p className="mt-1">and {problems.length - PROBLEMS_SHOWN} more</p>}
          </div>
        </div>
      )}

      <div className="sticky bottom-0 flex justify-between gap-3 bg-white pt-2">
        <button type="button" className="btn btn-secondary" onClick={state.clearFile}>
          Clear File
        </button>
        <button
          type="button"
          className="btn gap-2 bg-green-600 text-white hover:bg-green-700"
          disabled={!ready}
          onClick={() => void state.importMenuRows()}
        >
          <Upload className="h-4 w-4" />
          Import Catalog ({validRows.length} Items)
        </button>
      </div>
    </div>
  );
}

function ImportingView({ progress }: { progress: number }) {
  return (
    <div className="flex flex-col items-center gap-4 py-10 text-center">
      <div className="relative flex h-20 w-20 items-center justify-center">
        <div className="absolute inset-0 animate-spin rounded-full border-4 border-green-200 border-t-green-600" />
        <FileText className="h-8 w-8 text-green-600" />
      </div>
      <p className="text-lg font-bold">Importing Catalog...</p>
      <p className="text-sm text-secondary">Generating categories and menu items. Please do not close this window.</p>
      <div className="h-2 w-full max-w-sm overflow-hidden rounded-full bg-border">
        <div className="h-full bg-green-600 transition-all" style={{ width: `${progress}%` }} />
      </div>
      <p className="text-sm font-bold">{progress}% Completed</p>
    </div>
  );
}

function ResultView({ success, message, onDone }: { success: boolean; message: string; onDone: () => void }) {
  return (
    <div className="flex flex-col items-center gap-4 py-10 text-center">
      {success ? <CircleCheck className="h-14 w-14 text-green-600" /> : <CircleAlert className="h-14 w-14 text-primary" />}
      <p className="text-xl font-bold">{success ? 'Import Completed Successfully!' : 'Import Failed'}</p>
      <p data-testid="import-result-message" className="text-secondary">
        {message}
      </p>
      <button type="button" className="btn btn-primary" onClick={onDone}>
        Done &amp; Refresh Menu
      </button>
    </div>
  );
}

/** The import dialog of the menu screen; kept mounted while closed so its state stays. */
export default function CsvImportWizard(props: {
  open: boolean;
  restaurantId: string | null | undefined;
  loadMenu: () => unknown;
  onClose: () => void;
}) {
  const state = useCsvImport(props.restaurantId, props.loadMenu);
  if (!props.open) return null;

  const closeAndReset = () => {
    state.reset();
    props.onClose();
  };

  let view: ReactNode;
  if (state.result) view = <ResultView success={state.result.success} message={state.result.message} onDone={closeAndReset} />;
  else if (state.importing) view = <ImportingView progress={state.progress} />;
  else if (state.file) view = <MappingView state={state} />;
  else view = <UploadView state={state} onCancel={props.onClose} />;

  return (
    <Overlay className="flex bg-black/50 p-4 backdrop-blur-sm">
      {/* As tall as the window at most: the views scroll inside, their last row of buttons stays in sight. */}
      <div role="dialog" aria-label="Import Menu from CSV" className="card m-auto flex max-h-full w-full max-w-3xl flex-col p-8">
        <div className="mb-6 flex shrink-0 items-start gap-4">
          <FileText className="h-8 w-8 text-green-600" />
          <div className="flex-1">
            <h2 className="text-2xl">Import Menu from CSV</h2>
            <p className="text-sm text-secondary">Bulk upload your dishes, prices, and categories in seconds</p>
          </div>
          <button type="button" aria-label="Close" className="rounded-full p-2 text-secondary hover:bg-primary-light" onClick={closeAndReset}>
            <X className="h-5 w-5" />
          </button>
        </div>
        <div className="-mx-2 min-h-0 flex-1 overflow-y-auto px-2">{view}</div>
      </div>
    </Overlay>
  );
}
