// The list view's three dialogs. Their fields live in the page, so closing one keeps what was typed.
import type { FormEvent, ReactNode } from 'react';
import { LoaderCircle, X } from 'lucide-react';
import type { NewRestaurant } from '../../api/restaurantApi';
import { Overlay } from '../../components/Overlay';

function Dialog({ title, onClose, children }: { title: string; onClose: () => void; children: ReactNode }) {
  return (
    <Overlay className="flex overflow-y-auto bg-black/40 p-4">
      <div role="dialog" aria-modal="true" aria-label={title} className="m-auto w-full max-w-lg rounded-[2rem] bg-white p-8 shadow-2xl fade-in">
        <div className="mb-6 flex items-center justify-between">
          <h2 className="text-2xl text-accent">{title}</h2>
          <button type="button" aria-label="Close" className="rounded-xl p-2 text-secondary hover:bg-gray-100" onClick={onClose}>
            <X className="h-5 w-5" />
          </button>
        </div>
        {children}
      </div>
    </Overlay>
  );
}

function submitWith(action: () => void) {
  return (e: FormEvent) => {
    e.preventDefault();
    action();
  };
}

export function OnboardDialog({ form, onForm, onSubmit, onClose }: {
  form: NewRestaurant;
  onForm: (form: NewRestaurant) => void;
  onSubmit: () => void;
  onClose: () => void;
}) {
  return (
    <Dialog title="New Venue" onClose={onClose}>
      <form className="space-y-4" onSubmit={submitWith(onSubmit)}>
        <input className="input" type="text" required placeholder="Restaurant Name" value={form.name} onChange={(e) => onForm({ ...form, name: e.target.value })} />
        <input className="input" type="text" placeholder="Full Address" value={form.address} onChange={(e) => onForm({ ...form, address: e.target.value })} />
        <input className="input" type="email" required placeholder="Admin Email" value={form.adminEmail} onChange={(e) => onForm({ ...form, adminEmail: e.target.value })} />
        <input className="input" type="password" required placeholder="Password" value={form.adminPassword} onChange={(e) => onForm({ ...form, adminPassword: e.target.value })} />
        <button type="submit" className="btn btn-primary w-full">
          Deploy Venue
        </button>
      </form>
    </Dialog>
  );
}

export function GlobalSettingsDialog({ supportNumber, onSupportNumber, saving, onSubmit, onClose }: {
  supportNumber: string;
  onSupportNumber: (value: string) => void;
  saving: boolean;
  onSubmit: () => void;
  onClose: () => void;
}) {
  return (
    <Dialog title="Global Settings" onClose={onClose}>
      <form className="space-y-4" onSubmit={submitWith(onSubmit)}>
        <label className="block">
          <span className="mb-1 block text-sm font-bold text-accent">Support Contact Number</span>
          <input className="input" type="text" required placeholder="1800-123-4567" value={supportNumber} onChange={(e) => onSupportNumber(e.target.value)} />
        </label>
        <p className="text-xs text-secondary">This number will be displayed on the login screen across all terminals.</p>
        <button type="submit" className="btn btn-primary w-full gap-2" disabled={saving}>
          {saving && <LoaderCircle className="h-5 w-5 animate-spin" />}
          Save Settings
        </button>
      </form>
    </Dialog>
  );
}

export const UPDATER_URL_PLACEHOLDER = 'https://updates.example.com/plovani/updater.json';

export function UpdatesDialog({ url, onUrl, onClose }: { url: string; onUrl: (url: string) => void; onClose: () => void }) {
  function save() {
    alert(
      'A full implementation would store this address on the back-office service, or generate updater.json there, for the desktop host to read. Nothing was saved.',
    );
    onClose();
  }
  return (
    <Dialog title="Desktop Host OTA Updates" onClose={onClose}>
      <div className="space-y-4 text-sm text-secondary">
        <p>
          Publishing an update to every terminal: an update manifest, <code>updater.json</code>, lies on the back-office
          service or on a content delivery network. Build the new program file and its signature file, upload the program
          file to your hosting provider, and change the manifest to name the new version and its signature.
        </p>
        <p>
          Terminals built with an updater read the manifest's address when they start and offer the update. This build of
          Plovani reads no manifest and never checks for updates.
        </p>
        <label className="block">
          <span className="mb-1 block font-bold text-accent">Updater JSON URL (Current config)</span>
          <input className="input" type="text" value={url} onChange={(e) => onUrl(e.target.value)} />
        </label>
        <button type="button" className="btn btn-primary w-full" onClick={save}>
          Save Update Config
        </button>
      </div>
    </Dialog>
  );
}
