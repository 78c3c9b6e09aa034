// The type size of a figure card's value: long amounts step down a size instead of breaking
// in the middle of the number.
export function figureSize(value: string, sizes: readonly [string, string, string] = ['text-3xl', 'text-2xl', 'text-xl']): string {
  const length = Array.from(value).length;
  if (length <= 9) return sizes[0];
  if (length <= 13) return sizes[1];
  return sizes[2];
}
