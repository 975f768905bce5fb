// How the header's navigation folds into "More" when the row runs short, and
// when the brand text gives way. Pure arithmetic on measured widths.

export type NavItemKey = 'editor' | 'space' | 'hub' | 'download' | 'docs';

/** Navigation order, left to right. */
export const NAV_ITEM_ORDER: readonly NavItemKey[] = ['editor', 'space', 'hub', 'download', 'docs'];

/** The order in which items leave the row as it narrows. */
export const NAV_FOLD_ORDER: readonly NavItemKey[] = ['download', 'docs', 'hub', 'space', 'editor'];

export const NAV_GAP_PX = 20;
const TOLERANCE_PX = 0.5;

export interface NavFoldInput {
  /** The items this screen offers, in navigation order. */
  items: readonly NavItemKey[];
  /** Natural width of each item's label. */
  widths: Readonly<Partial<Record<NavItemKey, number>>>;
  moreWidth: number;
  available: number;
}

function rowWidth({ items, widths, moreWidth }: NavFoldInput, hidden: ReadonlySet<NavItemKey>): number {
  const shown = items.filter((key) => !hidden.has(key));
  const entries = shown.length + (hidden.size > 0 ? 1 : 0);
  const labels = shown.reduce((sum, key) => sum + (widths[key] ?? 0), 0);
  return labels + (hidden.size > 0 ? moreWidth : 0) + NAV_GAP_PX * Math.max(0, entries - 1);
}

/**
 * The items to move into "More": hide in fold order until the row fits. The
 * previous set is handed back when the new one has the same members, so an
 * unchanged answer does not re-render the header.
 */
export function hiddenNavItems(input: NavFoldInput, previous: ReadonlySet<NavItemKey>): ReadonlySet<NavItemKey> {
  const hidden = new Set<NavItemKey>();
  for (const key of NAV_FOLD_ORDER) {
    if (!input.items.includes(key)) continue;
    if (rowWidth(input, hidden) <= input.available + TOLERANCE_PX) break;
    hidden.add(key);
  }
  const same = hidden.size === previous.size && [...hidden].every((key) => previous.has(key));
  return same ? previous : hidden;
}

export interface BrandFitInput {
  rowPadding: number;
  rowInnerWidth: number;
  columnGap: number;
  brandLinkWidth: number;
  brandTextWidth: number;
  rightClusterWidth: number;
  moreWidth: number;
  navDisplayed: boolean;
  collapsed: boolean;
}

/** Whether the brand text should collapse to screen-reader-only text. */
export function shouldCollapseBrand(input: BrandFitInput): boolean {
  // While collapsed the link is measured without its text, so add the text back.
  const brand = input.brandLinkWidth + (input.collapsed ? input.brandTextWidth + 8 : 0);
  const nav = input.navDisplayed ? 16 + input.columnGap + input.moreWidth : 0;
  const needed = input.rowPadding + brand + input.columnGap + input.rightClusterWidth + nav;
  return needed > input.rowInnerWidth + TOLERANCE_PX;
}
