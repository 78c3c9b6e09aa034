import { Loader2, Save } from 'lucide-react';
import { useId, type FormEvent } from 'react';
import type { RestaurantForm } from './restaurantForm';

interface Props {
  form: RestaurantForm;
  // False until the record has been read: a form saved without it would write blanks and
  // the default rate over the restaurant's billing data.
  loaded: boolean;
  saving: boolean;
  onChange: (form: RestaurantForm) => void;
  onSave: () => void;
}

const PHONE_PLACEHOLDER = '+91 98765 43210';

export function RestaurantPanel({ form, loaded, saving, onChange, onSave }: Props) {
  const rateId = useId();
  const set = (key: keyof RestaurantForm) => (value: string) => onChange({ ...form, [key]: value });
  const submit = (event: FormEvent) => {
    event.preventDefault();
    onSave();
  };
  return (
    <section className="card">
      <div className="bg-accent p-6 text-white">
        <h2 className="text-xl">Restaurant Configuration</h2>
        <p className="text-sm text-white/70">Manage your outlet's profile and billing data</p>
      </div>
      <form className="p-6" onSubmit={submit}>
        {!loaded && (
          <p role="status" className="mb-4 rounded-xl border border-red-200 bg-red-50 p-3 text-sm font-semibold text-red-600">
            The restaurant's settings could not be loaded; nothing can be saved until they are.
          </p>
        )}
        <fieldset disabled={!loaded} className="grid gap-5 md:grid-cols-2">
          <label className="block">
            <span className="mb-1 block text-sm font-bold">Restaurant Entity Name</span>
            <input className="input bg-gray-50" type="text" readOnly value={form.name} />
            <span className="mt-1 block text-xs text-secondary">Controlled by Super Admin</span>
          </label>
          <label className="block">
            <span className="mb-1 block text-sm font-bold">Official Contact</span>
            <input className="input" type="text" placeholder={PHONE_PLACEHOLDER} value={form.phone} onChange={(e) => set('phone')(e.target.value)} />
          </label>
          <label className="block">
            <span className="mb-1 block text-sm font-bold">GST Identification Number</span>
            <input className="input" type="text" placeholder="07AAAAA0000A1Z5" value={form.gstNumber} onChange={(e) => set('gstNumber')(e.target.value)} />
          </label>
          <div>
            <label htmlFor={rateId} className="mb-1 block text-sm font-bold">
              Taxation Rate (%)
            </label>
            <span className="relative block">
              <input id={rateId} className="input pr-10" type="number" step={0.01} value={form.gstPercentage} onChange={(e) => set('gstPercentage')(e.target.value)} />
              <span className="absolute top-1/2 right-4 -translate-y-1/2 font-bold text-secondary">%</span>
            </span>
          </div>
          <label className="block md:col-span-2">
            <span className="mb-1 block text-sm font-bold">Business Dispatch Address</span>
            <textarea className="input min-h-24" placeholder="Full operational address..." value={form.address} onChange={(e) => set('address')(e.target.value)} />
          </label>
          <div className="md:col-span-2">
            <button type="submit" className="btn btn-accent gap-2" disabled={saving}>
              {saving ? <Loader2 className="animate-spin" size={18} aria-label="Saving" /> : <Save size={18} />}
              Commit Changes
            </button>
          </div>
        </fieldset>
      </form>
    </section>
  );
}
