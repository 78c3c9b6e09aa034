import { Ticket } from 'lucide-react';
import { useId, type FormEvent } from 'react';
import { ModalShell } from '../../components/ModalShell';

interface Props {
  code: string;
  percentage: string;
  error: string | null;
  creating: boolean;
  onCodeChange: (code: string) => void;
  onPercentageChange: (percentage: string) => void;
  onSubmit: () => void;
  onClose: () => void;
}

export function CreateCouponDialog(props: Props) {
  const percentageId = useId();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    props.onSubmit();
  };
  return (
    <ModalShell label="Create Discount Coupon">
      <div className="flex items-center justify-between">
        <h3 className="flex items-center gap-2 text-2xl">
          <Ticket className="text-primary" size={22} /> Create Discount Coupon
        </h3>
        <button type="button" aria-label="Close" onClick={props.onClose} className="px-2 text-xl text-secondary">
          ✕
        </button>
      </div>
      {props.error && (
        <p role="alert" className="mt-4 rounded-xl border border-red-200 bg-red-50 p-3 text-sm font-semibold text-red-600">
          {props.error}
        </p>
      )}
      <form className="mt-5 space-y-4" onSubmit={submit}>
        <label className="block">
          <span className="mb-1 block text-sm font-bold">Coupon Code</span>
          <input
            className="input font-mono uppercase"
            type="text"
            required
            placeholder="e.g. SAVE20, FESTIVE30"
            value={props.code}
            onChange={(e) => props.onCodeChange(e.target.value.toUpperCase())}
          />
        </label>
        <div>
          <label htmlFor={percentageId} className="mb-1 block text-sm font-bold">
            Discount Percentage
          </label>
          <span className="relative block">
            <input
              id={percentageId}
              className="input pr-10"
              type="number"
              required
              min={1}
              max={100}
              step={1}
              placeholder="e.g. 20"
              value={props.percentage}
              onChange={(e) => props.onPercentageChange(e.target.value)}
            />
            <span className="absolute top-1/2 right-4 -translate-y-1/2 font-bold text-secondary">%</span>
          </span>
        </div>
        <div className="flex gap-3 pt-2">
          <button type="button" className="btn btn-secondary flex-1" onClick={props.onClose}>
            Cancel
          </button>
          <button type="submit" className="btn btn-primary flex-1" disabled={props.creating}>
            {props.creating ? 'Creating...' : 'Create'}
          </button>
        </div>
      </form>
    </ModalShell>
  );
}
