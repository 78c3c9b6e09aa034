import { X } from 'lucide-react';
import type { FormEvent, ReactNode } from 'react';
import { Overlay } from '../../components/Overlay';
import type { Category } from '../../lib/types';
import type { ItemForm } from './menuLogic';

function DialogCard({ title, onClose, children }: { title: string; onClose: () => void; children: ReactNode }) {
  return (
    <Overlay className="flex overflow-y-auto bg-black/40 p-4 backdrop-blur-sm">
      <div role="dialog" aria-label={title} className="card m-auto w-full max-w-md p-8">
        <div className="mb-6 flex items-center justify-between">
          <h2 className="text-2xl">{title}</h2>
          <button type="button" aria-label="Close" className="rounded-full p-2 text-secondary hover:bg-primary-light" onClick={onClose}>
            <X className="h-5 w-5" />
          </button>
        </div>
        {children}
      </div>
    </Overlay>
  );
}

const submitted = (save: () => void) => (event: FormEvent) => {
  event.preventDefault();
  save();
};

export function ItemDialog(props: {
  editing: boolean;
  form: ItemForm;
  categories: readonly Category[];
  saving: boolean;
  onChange: (form: ItemForm) => void;
  onSave: () => void;
  onClose: () => void;
}) {
  const { form, onChange } = props;
  return (
    <DialogCard title={props.editing ? 'Edit Item' : 'Add Item'} onClose={props.onClose}>
      <form className="space-y-4" onSubmit={submitted(props.onSave)}>
        <label className="block">
          <span className="mb-1 block text-sm font-bold text-secondary">Item Name</span>
          <input className="input" required value={form.name} onChange={(e) => onChange({ ...form, name: e.target.value })} />
        </label>
        <label className="block">
          <span className="mb-1 block text-sm font-bold text-secondary">Price</span>
          <input
            className="input"
            type="number"
            step="0.01"
            required
            value={form.price}
            onChange={(e) => onChange({ ...form, price: Number(e.target.value) })}
          />
        </label>
        <label className="block">
          <span className="mb-1 block text-sm font-bold text-secondary">Category</span>
          <select
            className="input"
            required
            value={form.categoryId}
            onChange={(e) => onChange({ ...form, categoryId: e.target.value })}
          >
            <option value="">Select Category</option>
            {props.categories.map((category) => (
              <option key={category.id} value={category.id}>
                {category.name}
              </option>
            ))}
          </select>
        </label>
        <button type="submit" className="btn btn-primary w-full" disabled={props.saving}>
          {props.editing ? 'Update Item' : 'Create Item'}
        </button>
      </form>
    </DialogCard>
  );
}

export function CategoryDialog(props: {
  name: string;
  saving: boolean;
  onChange: (name: string) => void;
  onSave: () => void;
  onClose: () => void;
}) {
  return (
    <DialogCard title="New Category" onClose={props.onClose}>
      <form className="space-y-4" onSubmit={submitted(props.onSave)}>
        <label className="block">
          <span className="mb-1 block text-sm font-bold text-secondary">Category Name</span>
          <input className="input" required value={props.name} onChange={(e) => props.onChange(e.target.value)} />
        </label>
        <button type="submit" className="btn btn-primary w-full" disabled={props.saving}>
          Create Category
        </button>
      </form>
    </DialogCard>
  );
}
