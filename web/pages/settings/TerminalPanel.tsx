import { orderLogFolder } from '../../lib/ordersFolder';

interface Props {
  desktop: boolean;
  folder: string | null;
  onBrowse: () => void;
}

export function TerminalPanel({ desktop, folder, onBrowse }: Props) {
  return (
    <section className="card">
      <div className="bg-accent p-6 text-white">
        <h2 className="text-xl">Local Terminal Config</h2>
        <p className="text-sm text-white/70">Configure offline logging and storage settings</p>
      </div>
      <div className="space-y-5 p-6">
        {desktop ? (
          <>
            <span className="inline-flex items-center gap-2 rounded-full bg-green-50 px-4 py-2 text-sm font-bold text-success">
              <span className="h-2 w-2 animate-pulse rounded-full bg-success" aria-hidden />
              Desktop App Integration Active
            </span>
            <div>
              <h3 className="text-lg">Automatic Local Order Storage</h3>
              <p className="text-secondary">
                Whenever an order is completed, the terminal will automatically log the details and append it to a
                monthly CSV report inside the chosen folder.
              </p>
            </div>
            <label className="block">
              <span className="mb-1 block text-sm font-bold">Orders Storage Folder</span>
              <span className="flex gap-3">
                <input
                  className="input bg-gray-50"
                  type="text"
                  readOnly
                  value={folder ?? ''}
                  placeholder="No folder selected. Please select a storage path..."
                />
                <button type="button" className="btn btn-accent shrink-0" onClick={onBrowse}>
                  Browse Folder
                </button>
              </span>
            </label>
            {folder && (
              <p className="text-sm text-secondary" data-testid="log-folder">
                📁 Logs will be saved to: <span className="font-bold text-accent underline">{orderLogFolder(folder)}</span>
              </p>
            )}
          </>
        ) : (
          <p className="rounded-xl border border-amber-200 bg-amber-50 p-4 font-semibold text-amber-800">
            ⚠️ Local logging settings are only available when running on the Desktop App.
          </p>
        )}
      </div>
    </section>
  );
}
