// What an export that reads its orders page by page shows while it runs.

export interface ReadProgress {
  read: number;
  total: number | null;
}

/**
 * "Reading orders… 2,000 of 150,000" once the read takes more than one page of `pageSize`
 * orders; nothing for a read that one page answers.
 */
export function exportProgressText(at: ReadProgress | null, pageSize: number): string | null {
  if (!at) return null;
  if (at.total === null) return at.read >= pageSize ? `Reading orders… ${at.read.toLocaleString()}` : null;
  if (at.total <= pageSize) return null;
  return `Reading orders… ${Math.min(at.read, at.total).toLocaleString()} of ${at.total.toLocaleString()}`;
}
