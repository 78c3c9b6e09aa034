import { describe, expect, it } from 'vitest';
import { initialOf } from '../../lib/initial';

describe('the initial of a name', () => {
  it.each([
    ['Plovani Demo Bistro', 'P'],
    ['🍕 Pizza Palace', '🍕'],
    ['👨‍🍳 Chef Table', '👨‍🍳'],
    ['🇮🇳 Desi Dhaba', '🇮🇳'],
    ['e\u0301clair', 'e\u0301'],
    ['  Kappa House', 'K'],
  ])('%s starts with %s', (name, initial) => {
    expect(initialOf(name)).toBe(initial);
  });

  it.each([[''], ['   '], [null], [undefined]])('%j gives the fallback', (name) => {
    expect(initialOf(name, 'A')).toBe('A');
  });
});
