// SQLite's lower() folds ASCII only, so a query for "école" would never reach
// "École" through it. The candidate query therefore first replaces, inside
// the text, every non-ASCII character whose lower case contains a character
// of the query; the page then matches the candidates exactly. The replacement
// pairs are bound as values like everything else.

export type FoldPair = [upper: string, lower: string];

let inverseLowerCase: Map<string, FoldPair[]> | undefined;

// Lower case is context dependent for sigma; both forms fold to one here.
const canonical = (text: string) => text.replace(/ς/g, 'σ');

function inverseTable(): Map<string, FoldPair[]> {
  if (inverseLowerCase) return inverseLowerCase;
  inverseLowerCase = new Map();
  for (let codePoint = 0x80; codePoint <= 0x1ffff; codePoint += 1) {
    if (codePoint >= 0xd800 && codePoint <= 0xdfff) continue;
    const char = String.fromCodePoint(codePoint);
    const lower = canonical(char.toLowerCase());
    if (lower === char) continue;
    for (const part of new Set(lower)) {
      const pairs = inverseLowerCase.get(part) ?? [];
      pairs.push([char, lower]);
      inverseLowerCase.set(part, pairs);
    }
  }
  return inverseLowerCase;
}

export interface FoldedQuery {
  needle: string;
  pairs: FoldPair[];
}

/** The lower-cased query as SQL sees it, and the replacements its characters need. */
export function foldQueryForSql(loweredQuery: string): FoldedQuery {
  const needle = canonical(loweredQuery);
  const pairs = new Map<string, FoldPair>();
  for (const char of new Set(needle)) {
    for (const pair of inverseTable().get(char) ?? []) pairs.set(pair[0], pair);
  }
  if (needle.includes('σ')) pairs.set('ς', ['ς', 'σ']);
  return { needle, pairs: [...pairs.values()] };
}

/** lower(replace(…replace(column, $a, $b)…)) with the pairs bound from parameter `first` on. */
export function foldedColumnSql(column: string, pairCount: number, first: number): string {
  let sql = column;
  for (let i = 0; i < pairCount; i += 1) sql = `replace(${sql}, $${first + 2 * i}, $${first + 2 * i + 1})`;
  return `lower(${sql})`;
}
