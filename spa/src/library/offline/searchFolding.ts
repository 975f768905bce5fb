// SQLite's lower() folds ASCII only, so a query for "école" would never reach
// "École" through it. The candidate query therefore first replaces, inside
// the text, every non-ASCII character whose lower case contains a character
// of the query; the page then matches the candidates exactly. The replacement
// pairs are bound as values like everything else.

export type FoldPair = [upper: string, lower: string];

// Characters whose lower case does not upper-case back to them (title-case
// digraphs, Greek with prosgegrammeni, compatibility letters such as the
// Kelvin sign, the dotted capital I, the capital sharp s). Every other
// character is found by upper-casing the query's own characters.
const IRREGULAR_UPPER_CASE = [
  0x130, 0x1c5, 0x1c8, 0x1cb, 0x1f2, 0x3f4, 0x1e9e, 0x1f88, 0x1f89, 0x1f8a, 0x1f8b, 0x1f8c, 0x1f8d, 0x1f8e, 0x1f8f,
  0x1f98, 0x1f99, 0x1f9a, 0x1f9b, 0x1f9c, 0x1f9d, 0x1f9e, 0x1f9f, 0x1fa8, 0x1fa9, 0x1faa, 0x1fab, 0x1fac, 0x1fad,
  0x1fae, 0x1faf, 0x1fbc, 0x1fcc, 0x1ffc, 0x2126, 0x212a, 0x212b,
].map((codePoint) => String.fromCodePoint(codePoint));

// Lower case is context dependent for sigma; both forms fold to one here.
export const canonicalLowerCase = (text: string) => text.toLowerCase().replace(/ς/g, 'σ');

export interface FoldedQuery {
  needle: string;
  pairs: FoldPair[];
}

/** The lower-cased query as SQL sees it, and the replacements its characters need. */
export function foldQueryForSql(loweredQuery: string): FoldedQuery {
  const needle = loweredQuery.replace(/ς/g, 'σ');
  const pairs = new Map<string, FoldPair>();
  const chars = new Set(needle);
  for (const char of chars) {
    const upper = char.toUpperCase();
    // ASCII capitals are folded by lower() itself.
    if ([...upper].length === 1 && upper > '\u007f' && canonicalLowerCase(upper) === char) pairs.set(upper, [upper, char]);
  }
  for (const irregular of IRREGULAR_UPPER_CASE) {
    const lower = canonicalLowerCase(irregular);
    if ([...lower].some((char) => chars.has(char))) pairs.set(irregular, [irregular, lower]);
  }
  if (chars.has('σ')) pairs.set('ς', ['ς', 'σ']);
  return { needle, pairs: [...pairs.values()] };
}

// Each pair nests one more replace() in the candidate query, and SQLite before
// 3.46 (the shell's) parses with a fixed stack that overflows at about thirty
// levels: a pasted sentence in Cyrillic or Vietnamese failed to search at all.
export const MAX_FOLD_PAIRS = 16;

/**
 * The fold for the candidate query: the whole query when its pairs fit the
 * bound, otherwise its longest prefix that does. Any text holding the query
 * holds its prefix, and the page's exact match still decides.
 */
export function foldQueryForCandidates(loweredQuery: string): FoldedQuery {
  const whole = foldQueryForSql(loweredQuery);
  if (whole.pairs.length <= MAX_FOLD_PAIRS) return whole;
  // Pairs only grow with the prefix, so the longest fitting one is found by halving.
  const chars = [...loweredQuery];
  let fits = 1;
  let over = chars.length;
  while (over - fits > 1) {
    const middle = (fits + over) >> 1;
    if (foldQueryForSql(chars.slice(0, middle).join('')).pairs.length <= MAX_FOLD_PAIRS) fits = middle;
    else over = middle;
  }
  return foldQueryForSql(chars.slice(0, fits).join(''));
}

/** lower(replace(…replace(column, $a, $b)…)) with the pairs bound from parameter `first` on. */
export function foldedColumnSql(column: string, pairCount: number, first: number): string {
  let sql = column;
  for (let i = 0; i < pairCount; i += 1) sql = `replace(${sql}, $${first + 2 * i}, $${first + 2 * i + 1})`;
  return `lower(${sql})`;
}
