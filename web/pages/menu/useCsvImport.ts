import { useMemo, useRef, useState } from 'react';
import { apiErrorMessage, describeApiError, menuApi } from '../../api';
import { checkCsvFile, readCsvBytes } from '../../lib/csvFile';
import {
  autoMapColumns,
  importProblems,
  MAX_IMPORT_ITEMS,
  toImportRow,
  tooManyItemsMessage,
  UNMAPPED,
  validImportRows,
  type ColumnMapping,
} from '../../lib/menuImportRows';
import { isOnline } from '../../sync/connection';
import { isNotKept, NOT_KEPT_MESSAGE } from '../../sync/keptStore';
import { importRowsOffline } from './menuOffline';

export interface ChosenFile {
  name: string;
  size: number;
}

export interface ImportResult {
  success: boolean;
  message: string;
}

export const IMPORT_FAILED = 'Failed to import items. Please verify file format and try again.';
export const NO_VALID_ROWS = 'No valid menu items found to import. Make sure Name and Price are mapped correctly.';
const UNREADABLE = 'This file could not be read. Please choose it again.';

/**
 * The wizard's state and steps. It lives as long as the menu screen, so closing the wizard
 * keeps a finished (or still running) import's result for the next opening.
 */
export function useCsvImport(restaurantId: string | null | undefined, loadMenu: () => unknown) {
  const [file, setFile] = useState<ChosenFile | null>(null);
  const [columns, setColumns] = useState<string[]>([]);
  const [rows, setRows] = useState<string[][]>([]);
  const [sheetRows, setSheetRows] = useState<number[]>([]);
  const [mapping, setMapping] = useState<ColumnMapping>(UNMAPPED);
  const [importing, setImporting] = useState(false);
  const [progress, setProgress] = useState(0);
  const [result, setResult] = useState<ImportResult | null>(null);
  // Each chosen file, and each emptying, starts a new reading; an older one finishing late is dropped.
  const reading = useRef(0);

  const preview = useMemo(() => rows.map((row) => toImportRow(row, columns, mapping)), [rows, columns, mapping]);
  const validEntries = useMemo(() => validImportRows(preview, sheetRows), [preview, sheetRows]);
  const validRows = useMemo(() => validEntries.map((entry) => entry.row), [validEntries]);
  // Checked before anything is sent or queued, so the service never refuses the import for them.
  const problems = useMemo(() => {
    const found = importProblems(validEntries);
    return validEntries.length > MAX_IMPORT_ITEMS ? [tooManyItemsMessage(validEntries.length), ...found] : found;
  }, [validEntries]);

  const clearFile = () => {
    reading.current += 1;
    setFile(null);
    setColumns([]);
    setRows([]);
    setSheetRows([]);
  };

  const reset = () => {
    clearFile();
    setResult(null);
  };

  const acceptCsvFile = async (chosen: File) => {
    const refusal = checkCsvFile(chosen);
    if (refusal) {
      alert(refusal);
      return;
    }
    const seq = ++reading.current;
    setFile({ name: chosen.name, size: chosen.size });
    setResult(null);
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await chosen.arrayBuffer());
    } catch (error) {
      if (seq !== reading.current) return;
      console.error('Failed to read the CSV file:', error);
      clearFile();
      alert(UNREADABLE);
      return;
    }
    if (seq !== reading.current) return;
    const read = readCsvBytes(bytes);
    if (!read.ok) {
      clearFile();
      alert(read.message);
      return;
    }
    setColumns(read.table.columns);
    setRows(read.table.rows);
    setSheetRows(read.table.sheetRows);
    setMapping(autoMapColumns(read.table.columns));
  };

  const mapColumn = (target: keyof ColumnMapping, header: string) => setMapping((m) => ({ ...m, [target]: header }));

  const importMenuRows = async () => {
    if (!restaurantId) return;
    const valid = validRows;
    if (valid.length === 0) {
      alert(NO_VALID_ROWS);
      return;
    }
    if (problems.length > 0) {
      alert(problems[0]);
      return;
    }
    setImporting(true);
    setProgress(20);
    try {
      if (!isOnline()) {
        await importRowsOffline(valid, restaurantId);
        setProgress(100);
        setResult({ success: true, message: `Offline mode: Successfully queued ${valid.length} items for synchronization!` });
      } else {
        setProgress(50);
        const items = validEntries.map(({ row, sheetRow }) => ({ ...row, row: sheetRow }));
        const { data } = await menuApi.bulkCreate(items, restaurantId);
        setProgress(100);
        setResult({ success: true, message: `Successfully imported ${data.count} menu items directly into your active catalog!` });
      }
      void loadMenu();
    } catch (error) {
      console.error('Failed to import menu items:', isNotKept(error) ? error.message : describeApiError(error));
      setResult({ success: false, message: isNotKept(error) ? NOT_KEPT_MESSAGE : (apiErrorMessage(error) ?? IMPORT_FAILED) });
    } finally {
      setImporting(false);
    }
  };

  return {
    file,
    columns,
    rows,
    mapping,
    preview,
    validRows,
    problems,
    importing,
    progress,
    result,
    acceptCsvFile,
    mapColumn,
    clearFile,
    reset,
    importMenuRows,
  };
}

export type CsvImportState = ReturnType<typeof useCsvImport>;
