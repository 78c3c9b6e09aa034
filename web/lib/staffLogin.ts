// The login e-mail the service gives a new staff account, previewed on the settings screen.
// The service builds it by the same rule (ASCII letters only are lower-cased, ASCII blanks
// trimmed), so the preview never shows an address the account will not get.

const ASCII_BLANKS = ' \t\n\v\f\r';

// What the sign-in form's e-mail check accepts in every login the service makes.
const LOGIN_LOCAL = /^[a-z0-9._-]+$/;

export const STAFF_LOGIN_RULE = 'A login name may hold only the letters a-z, the digits 0-9, ".", "_" and "-"';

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

/** The prefix's part of the login: trimmed, cut before its first "@", ASCII letters lower-cased. */
function loginLocal(prefix: string): string {
  return asciiLower(trimAsciiBlanks(prefix).split('@')[0]);
}

/**
 * The prefix's part "." restaurant name (lower-cased, only a-z and 0-9) "@" domain; null when
 * that part is empty or holds other characters, which the service refuses.
 */
export function staffLoginEmail(prefix: string, restaurantName: string, domain: string): string | null {
  const local = loginLocal(prefix);
  if (!LOGIN_LOCAL.test(local)) return null;
  const venue = asciiLower(restaurantName).replace(/[^a-z0-9]/g, '');
  return `${local}.${venue}@${domain}`;
}

/** Why a typed prefix gives no login, for the line under the field; null when it gives one or is still blank. */
export function staffLoginProblem(prefix: string): string | null {
  const local = loginLocal(prefix);
  return local === '' || LOGIN_LOCAL.test(local) ? null : STAFF_LOGIN_RULE;
}
