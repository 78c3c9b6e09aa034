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
  return `${local}.${staffVenue(restaurantName)}@${domain}`;
}

/** The restaurant's part of its staff logins: its name's a-z and 0-9, ASCII letters lower-cased. */
export function staffVenue(restaurantName: string): string {
  return asciiLower(restaurantName).replace(/[^a-z0-9]/g, '');
}

function inStaffDomain(email: string, domain: string): boolean {
  const at = email.lastIndexOf('@');
  return at !== -1 && asciiLower(email.slice(at + 1)) === asciiLower(domain);
}

/** The restaurant's part of a staff login (after the last "." before the "@"); null outside the staff domain. */
export function staffLoginVenue(email: string, domain: string): string | null {
  if (!inStaffDomain(email, domain)) return null;
  const local = email.slice(0, email.lastIndexOf('@'));
  const dot = local.lastIndexOf('.');
  return dot === -1 ? null : asciiLower(local.slice(dot + 1));
}

export const NAME_WITHOUT_LETTERS =
  'The restaurant name needs at least one letter a-z or digit 0-9, since staff logins are made from them.';
export const NAME_LETTERS_TAKEN =
  "Another restaurant's name or staff logins already use this name's letters and digits, which would give both the same staff logins; choose a different name.";

/**
 * Why the service would refuse this name for the restaurant `selfId` (none for a new one),
 * judged from the restaurants and their users as the network list gives them; null when it takes it.
 */
export function restaurantNameProblem(
  name: string,
  restaurants: ReadonlyArray<{ id: string; name?: string | null; users?: ReadonlyArray<{ email?: string | null }> }>,
  selfId: string | null,
  domain: string,
): string | null {
  const venue = staffVenue(name);
  if (venue === '') return NAME_WITHOUT_LETTERS;
  const taken = restaurants.some(
    (r) =>
      r.id !== selfId &&
      (staffVenue(r.name ?? '') === venue || (r.users ?? []).some((u) => staffLoginVenue(u.email ?? '', domain) === venue)),
  );
  return taken ? NAME_LETTERS_TAKEN : null;
}

/** Why an administrator cannot have this e-mail: one in the staff-login domain could take a staff login. */
export function adminEmailProblem(email: string, domain: string): string | null {
  return inStaffDomain(email.trim(), domain)
    ? `Addresses ending in @${domain} are kept for staff logins; use another address for the admin.`
    : null;
}

/** Why a typed prefix gives no login, for the line under the field; null when it gives one or is still blank. */
export function staffLoginProblem(prefix: string): string | null {
  const local = loginLocal(prefix);
  return local === '' || LOGIN_LOCAL.test(local) ? null : STAFF_LOGIN_RULE;
}
