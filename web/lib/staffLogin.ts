// The login e-mail the service gives a new staff account, previewed on the settings screen.
// The service builds it by the same rule (ASCII letters only are lower-cased, ASCII blanks
// trimmed), so the preview never shows an address the account will not get.

const ASCII_BLANKS = ' \t\n\v\f\r';

function asciiLower(text: string): string {
  return text.replace(/[A-Z]/g, (c) => c.toLowerCase());
}

function trimAsciiBlanks(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && ASCII_BLANKS.includes(text[start])) start += 1;
  while (end > start && ASCII_BLANKS.includes(text[end - 1])) end -= 1;
  return text.slice(start, end);
}

/**
 * prefix (trimmed, lower-cased, cut before its first "@") "." restaurant name (lower-cased,
 * only a-z and 0-9) "@" domain; null when the prefix leaves nothing, which the service refuses.
 */
export function staffLoginEmail(prefix: string, restaurantName: string, domain: string): string | null {
  const local = asciiLower(trimAsciiBlanks(prefix).split('@')[0]);
  if (local === '') return null;
  const venue = asciiLower(restaurantName).replace(/[^a-z0-9]/g, '');
  return `${local}.${venue}@${domain}`;
}
