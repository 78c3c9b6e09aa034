// The letter a name's badge shows: the first character as a reader sees it, so a name that
// starts with an emoji, a flag or an accented letter written as two code points shows it whole.
const graphemes = new Intl.Segmenter(undefined, { granularity: 'grapheme' });

export function initialOf(name: string | null | undefined, fallback = ''): string {
  const text = (name ?? '').trimStart();
  for (const { segment } of graphemes.segment(text)) return segment;
  return fallback;
}
