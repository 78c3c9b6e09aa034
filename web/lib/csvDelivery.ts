// Where an export's CSV text goes: the desktop host's save dialog, else a browser download.
import { isDesktopHost, saveCsvFile } from './desktop';

export type CsvDelivery = 'saved' | 'not-saved' | 'downloaded';

export const CSV_MIME_TYPE = 'text/csv;charset=utf-8;';

export async function deliverCsv(content: string, fileName: string): Promise<CsvDelivery> {
  if (isDesktopHost) return (await saveCsvFile(content, fileName)) === true ? 'saved' : 'not-saved';
  downloadText(content, fileName, CSV_MIME_TYPE);
  return 'downloaded';
}

/** Offers generated text as a download through a hidden link, clicked once. */
export function downloadText(content: string, fileName: string, type: string): void {
  const url = URL.createObjectURL(new Blob([content], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  link.style.display = 'none';
  document.body.appendChild(link);
  try {
    link.click();
  } finally {
    link.remove();
    // The click has handed the blob to the download; revoking on the next turn keeps it alive until then.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}
