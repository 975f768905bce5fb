// Consecutive placeholders of a long body (windowedBlocks.ts) drawn as one box: the first
// element of each run is as tall as the whole run and in the page; the others are kept out of
// it (detached), so the engine lays out one box per run instead of one per block, and walks a
// few hundred children of the editor's element instead of tens of thousands (WebKit walks them
// all to place the caret, on every keystroke). Where each block starts on screen is still
// known: a detached placeholder starts where its run's box starts plus the heights before it.

/** A placeholder element, the height of the block it stands in for, and whether it is kept out of the page. */
export interface RunMember {
  readonly dom: HTMLElement;
  readonly height: number;
  detached: boolean;
}

/**
 * A placeholder and its place, updated in each grouping: the runs it belongs to, its index in
 * their list, the element drawn for its run (null before the first), the heights of its run's
 * members before it, and the run's members.
 */
interface Entry<Member extends RunMember> {
  readonly member: Member;
  readonly runs: PlaceholderRuns;
  index: number;
  head: HTMLElement | null;
  before: number;
  run: RunMember[];
}

/**
 * Where each placeholder element keeps its entry: a long body adds tens of thousands of them at
 * once, and a property of the element costs far less to set and read than a map keyed by
 * elements (both in time and in the collector's work).
 */
const ENTRY = Symbol('placeholder run entry');
type Placed = Element & { [ENTRY]?: Entry<RunMember> };
const entryOf = (element: Element) => (element as Placed)[ENTRY];

/**
 * The tallest box a run is drawn as; longer runs take several. WebKit spends seconds on each
 * keystroke next to an empty box hundreds of thousands of pixels tall.
 */
const MAX_BOX_PX = 4_000;

const runsByContainer = new WeakMap<Element, PlaceholderRuns>();

/** The runs an element of the top-level belongs to, if any: a placeholder's own, which outside the page has no container to find them by. */
const runsOf = (element: Element) => entryOf(element)?.runs ?? (element.parentElement ? runsByContainer.get(element.parentElement) : undefined);

/** Whether an element is a placeholder of some runs. */
export const isRunMember = (element: Element): boolean => entryOf(element) !== undefined;

/** The top-level elements of the blocks in document order, drawn or not, placed in the page or not. */
export type BlockElements = () => Iterable<Node>;
/** Runs a change of the container's children that the editor must not take for an edit. */
export type Unobserved = (change: () => void) => void;

/** The placeholders of one editor, grouped into runs again whenever one came, went or changed height. */
export class PlaceholderRuns<Member extends RunMember = RunMember> {
  private readonly entries: Array<Entry<Member>> = [];
  private dirty = true;
  /** Runs with a member whose height changed since they were grouped, and each run's height as last drawn. */
  private readonly resized = new Set<RunMember[]>();
  private readonly totals = new WeakMap<RunMember[], number>();
  /** Runs parted only because one box would have grown too tall: each one's next, and each next's run before it. */
  private readonly following = new WeakMap<RunMember[], RunMember[]>();
  private readonly preceding = new WeakMap<RunMember[], RunMember[]>();
  private childCount = -1;
  private container: Element | null = null;
  private blocks: BlockElements = () => [];
  private unobserved: Unobserved = (change) => change();

  /** The element holding the top-level blocks, whose placeholders these runs group, and how to list and change them. */
  attach(container: Element, blocks: BlockElements, unobserved: Unobserved): void {
    this.container = container;
    this.blocks = blocks;
    this.unobserved = unobserved;
    runsByContainer.set(container, this as PlaceholderRuns);
    this.dirty = true;
  }

  add(member: Member): void {
    const entry: Entry<Member> = { member, runs: this as PlaceholderRuns, index: this.entries.length, head: null, before: 0, run: [] };
    this.entries.push(entry);
    (member.dom as Placed)[ENTRY] = entry as Entry<RunMember>;
    this.dirty = true;
  }

  remove(member: Member): void {
    const entry = this.entryOf(member.dom);
    if (!entry) return;
    // The last entry takes the removed one's place in the list.
    const last = this.entries.pop()!;
    if (last !== entry) {
      last.index = entry.index;
      this.entries[entry.index] = last;
    }
    (member.dom as Placed)[ENTRY] = undefined;
    this.dirty = true;
  }

  /** How many placeholders there are. */
  get count(): number {
    return this.entries.length;
  }

  /** Every placeholder, in no particular order. */
  *all(): Iterable<Member> {
    for (const entry of this.entries) yield entry.member;
  }

  /** The entry of one of these runs' placeholders; undefined for any other element. */
  private entryOf(element: Element): Entry<Member> | undefined {
    const entry = entryOf(element);
    return entry?.runs === this ? (entry as Entry<Member>) : undefined;
  }

  /**
   * A member's height changed (any member's, when none is named). A named member keeps the runs
   * as they are unless its run no longer fits one box, or the box it ends or starts now has room
   * for the first member of the box after it: only that run's box is given its new height then,
   * where grouping again would walk every block of the body.
   */
  changed(member?: Member): void {
    const entry = member && this.entryOf(member.dom);
    if (entry?.head && !this.dirty) this.resized.add(entry.run);
    else this.dirty = true;
  }

  /**
   * Groups the placeholders into runs, once anything changed since the last time: a placeholder
   * came, went or took a new height, or the container gained or lost an element (which may join
   * or split runs). Each run's first element goes into the page after the element before it;
   * the others leave it. A keystroke inside a drawn block changes none of these.
   */
  settle(): void {
    const { container } = this;
    if (!container || (!this.dirty && container.childElementCount === this.childCount && this.resizeRuns())) return;
    this.dirty = false;
    this.resized.clear();
    this.unobserved(() => {
      let head: RunMember | null = null;
      let run: RunMember[] = [];
      let total = 0;
      // The last element in the page so far: a run's box goes right after it.
      let previous: Node | null = null;
      const closeRun = () => {
        if (head) {
          setHeight(head.dom, total);
          this.totals.set(run, total);
        }
        head = null;
      };
      /** The run before the one starting now, when only a box's height limit parted them. */
      let parted: RunMember[] | null = null;
      for (const element of this.blocks()) {
        const entry = this.entryOf(element as Element);
        if (!entry) {
          closeRun();
          if (element.parentNode === container) previous = element;
          continue;
        }
        const { member } = entry;
        if (head && total + member.height > MAX_BOX_PX) {
          parted = run;
          closeRun();
        }
        if (head) {
          member.detached = true;
          if (element.parentNode === container) container.removeChild(element);
        } else {
          head = member;
          run = [];
          total = 0;
          member.detached = false;
          if (parted) {
            this.following.set(parted, run);
            this.preceding.set(run, parted);
            parted = null;
          }
          const next: Node | null = previous ? previous.nextSibling : container.firstChild;
          if (next !== element) container.insertBefore(element, next);
          previous = element;
        }
        run.push(member);
        entry.head = head.dom;
        entry.before = total;
        entry.run = run;
        total += member.height;
      }
      closeRun();
    });
    this.childCount = container.childElementCount;
  }

  /**
   * Gives the runs whose members changed height their new heights, when each still fits one box
   * (or is one member) and each box a height limit parted from the next still has no room for
   * that box's first member: grouping again would leave every run with the members it had then.
   * False when the runs must be grouped again.
   */
  private resizeRuns(): boolean {
    if (this.resized.size === 0) return true;
    const totals = new Map<RunMember[], number>();
    for (const run of this.resized) totals.set(run, run.reduce((sum, member) => sum + member.height, 0));
    this.resized.clear();
    const stillParted = (run: RunMember[], next: RunMember[] | undefined) => !next || (totals.get(run) ?? this.totals.get(run)!) + next[0].height > MAX_BOX_PX;
    for (const [run, total] of totals) {
      if (total > MAX_BOX_PX && run.length > 1) return false;
      const before = this.preceding.get(run);
      if (!stillParted(run, this.following.get(run)) || (before && !stillParted(before, run))) return false;
    }
    this.unobserved(() => {
      for (const [run, total] of totals) {
        let before = 0;
        for (const member of run) {
          this.entryOf(member.dom)!.before = before;
          before += member.height;
        }
        setHeight(run[0].dom, total);
        this.totals.set(run, total);
      }
    });
    return true;
  }

  /** Where a block's element starts on screen; a placeholder at its run's box's top plus the heights before it. */
  top(element: Element): number {
    this.settle();
    const place = this.entryOf(element);
    if (!place?.head) return element.getBoundingClientRect().top;
    return place.head.getBoundingClientRect().top + place.before;
  }

  /** The block element at height `y` within a run's box `element` (the last one below its end); any other element itself. */
  memberAt(element: Element, y: number): Element {
    this.settle();
    const place = this.entryOf(element);
    if (!place || place.head !== element) return element;
    let bottom = element.getBoundingClientRect().top;
    for (const member of place.run) {
      bottom += member.height;
      if (y < bottom) return member.dom;
    }
    return place.run[place.run.length - 1].dom;
  }
}

function setHeight(element: HTMLElement, height: number): void {
  const value = `${height}px`;
  if (element.style.height !== value) element.style.height = value;
}

/** Where a top-level block's element starts on screen, hidden placeholders included. */
export function blockTop(element: Element): number {
  const runs = runsOf(element);
  return runs ? runs.top(element) : element.getBoundingClientRect().top;
}

/**
 * The index of the last top-level element in the page starting at or above `y` on screen, or
 * -1 when none does: a binary search, as long bodies hold many.
 */
export function lastBlockStartingAbove(blocks: HTMLCollection, y: number): number {
  let low = 0;
  let high = blocks.length - 1;
  let found = -1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (blockTop(blocks[middle]) <= y) {
      found = middle;
      low = middle + 1;
    } else {
      high = middle - 1;
    }
  }
  return found;
}

/**
 * The element of the top-level block starting last at or above `y` on screen, the blocks a
 * run's box stands for included; null when none does.
 */
export function blockStartingAbove(blocks: HTMLCollection, y: number): Element | null {
  const element = blocks[lastBlockStartingAbove(blocks, y)];
  if (!element) return null;
  const runs = runsOf(element);
  return runs ? runs.memberAt(element, y) : element;
}
