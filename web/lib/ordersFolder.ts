// Where the order log goes under the chosen orders folder, written the way the platform
// writes paths: a folder the picker gave with backslashes (Windows) keeps them.

export const LOG_SUBFOLDER = 'LocalOrders';

export function pathSeparatorOf(folder: string): '\\' | '/' {
  return folder.includes('\\') && !folder.includes('/') ? '\\' : '/';
}

/** The log's folder as shown to the user: the folder, the separator, LocalOrders, the separator. */
export function orderLogFolder(folder: string): string {
  const separator = pathSeparatorOf(folder);
  const base = folder.endsWith(separator) ? folder.slice(0, -1) : folder;
  return `${base}${separator}${LOG_SUBFOLDER}${separator}`;
}
