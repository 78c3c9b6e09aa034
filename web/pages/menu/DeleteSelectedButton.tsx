import { Trash2 } from 'lucide-react';
import { MAX_IMPORT_ITEMS } from '../../lib/menuImportRows';

/** "Delete Selected (n)"; over the service's bound it says the limit instead of letting the call fail. */
export function DeleteSelectedButton({ count, onDelete }: { count: number; onDelete: () => void }) {
  const overLimit = count > MAX_IMPORT_ITEMS;
  return (
    <>
      <button type="button" className="btn gap-2 bg-red-600 text-white hover:bg-red-700" disabled={overLimit} onClick={onDelete}>
        <Trash2 className="h-4 w-4" />
        Delete Selected ({count})
      </button>
      {overLimit && (
        <p data-testid="delete-limit" className="self-center text-sm font-semibold text-primary">
          At most {MAX_IMPORT_ITEMS} items can be deleted at once; select fewer.
        </p>
      )}
    </>
  );
}
