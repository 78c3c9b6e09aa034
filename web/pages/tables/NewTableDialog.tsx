import { useId, type FormEvent } from 'react';
import { ModalShell, ModalHeader } from '../../components/ModalShell';

interface Props {
  label: string;
  /** Why the label was refused, shown over the form. */
  error: string | null;
  capacity: string;
  onLabelChange: (label: string) => void;
  onCapacityChange: (capacity: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

/** The checks are the form's own: the browser refuses to submit and says why. */
export function NewTableDialog(props: Props) {
  const labelId = useId();
  const capacityId = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onSubmit();
  };
  return (
    <ModalShell label="New Table">
      <ModalHeader title="New Table" subtitle="Add to Main Dining Section" onClose={props.onClose} />
      <form className="mt-6 space-y-4" onSubmit={submit}>
        {props.error && (
          <p role="alert" className="rounded-xl bg-red-50 p-3 text-sm font-bold text-red-700">
            {props.error}
          </p>
        )}
        <div>
          <label htmlFor={labelId} className="mb-1 block text-sm font-bold">
            Table Number / Label
          </label>
          <input
            id={labelId}
            className="input"
            type="text"
            required
            placeholder="e.g. 01, T-5"
            value={props.label}
            onChange={(e) => props.onLabelChange(e.target.value)}
          />
        </div>
        <div>
          <label htmlFor={capacityId} className="mb-1 block text-sm font-bold">
            Seating Capacity
          </label>
          <input
            id={capacityId}
            className="input"
            type="number"
            required
            min={1}
            step={1}
            value={props.capacity}
            onChange={(e) => props.onCapacityChange(e.target.value)}
          />
        </div>
        <button type="submit" className="btn btn-primary min-h-12 w-full">
          Add Table
        </button>
      </form>
    </ModalShell>
  );
}
