// The preview rule against the table the service's own test reads, so the two cannot drift.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';
import { staffLoginEmail } from '../../lib/staffLogin';

interface Row {
  prefix: string;
  restaurant: string;
  login: string | null;
}

const TABLE_PATH = path.resolve(
  path.dirname(fileURLToPath(import.meta.url)),
  '../../../backoffice/tests/data/staff_logins.json',
);
const table = JSON.parse(readFileSync(TABLE_PATH, 'utf8')) as { domain: string; cases: Row[] };

describe('staff login preview', () => {
  it('has cases to check', () => {
    expect(table.cases.length).toBeGreaterThan(5);
  });

  it.each(table.cases)('$prefix at $restaurant → $login', ({ prefix, restaurant, login }) => {
    expect(staffLoginEmail(prefix, restaurant, table.domain)).toBe(login);
  });
});
