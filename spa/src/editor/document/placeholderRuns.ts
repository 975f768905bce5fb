// Consecutive placeholders of a long body (windowedBlocks.ts) drawn as one box: the first
// element of each run is as tall as the whole run and the others are not displayed, so the
// engine lays out one box per run instead of one per block (tens of thousands in a long
// body, each relaid on every keystroke). Where each block starts on screen is still known:
// a hidden placeholder starts where its run's first element starts plus the heights before it.
// A placeholder is hidden by the style sheet and shown by a class: only the few boxes drawn
// carry a style of their own, as the engine styles an element with one at a far higher cost.

/** The class of the placeholder element drawn for its run; the others are not displayed. */
export const RUN_BOX_CLASS = 'vt-placeholder-run';

/** A placeholder element and the height of the block it stands in for. */
export interface RunMember {
  readonly dom: HTMLElement;
  readonly height: number;
}

/** A placeholder's run: the element drawn for the run and the heights of its members before this one. */
interface Place {
  head: HTMLElement;
  before: number;
}

/**
 * The tallest box a run is drawn as; longer runs take several. WebKit spends seconds on each
 * keystroke next to an empty box hundreds of thousands of pixels tall.
 */
const MAX_BOX_PX = 4_000;

const runsByContainer = new WeakMap<Element, PlaceholderRuns>();

/** The placeholders of one editor, grouped into runs again whenever one came, went or changed height. */
export class PlaceholderRuns {
  private readonly members = new WeakMap<Element, RunMember>();
  private readonly places = new WeakMap<Element, Place>();
  private dirty = true;
  private childCount = -1;
  private container: Element | null = null;

  /** The element holding the top-level blocks, whose placeholders these runs group. */
  attach(container: Element): void {
    this.container = container;
    runsByContainer.set(container, this);
    this.dirty = true;
  }

  add(member: RunMember): void {
    this.members.set(member.dom, member);
    this.dirty = true;
  }

  remove(member: RunMember): void {
    this.members.delete(member.dom);
    this.dirty = true;
  }

  /** A member's height changed. */
  changed(): void {
    this.dirty = true;
  }

  /**
   * Groups the container's placeholders into runs, once anything changed since the last time:
   * a placeholder came, went or took a new height, or the container gained or lost an element
   * (which may join or split runs). A keystroke inside a drawn block changes none of these.
   */
  settle(): void {
    const { container } = this;
    if (!container || (!this.dirty && container.childElementCount === this.childCount)) return;
    this.dirty = false;
    this.childCount = container.childElementCount;
    let head: RunMember | null = null;
    let total = 0;
    const closeRun = () => {
      if (head) setHeight(head.dom, total);
      head = null;
    };
    for (let element = container.firstElementChild; element; element = element.nextElementSibling) {
      const member = this.members.get(element);
      if (!member) {
        closeRun();
        continue;
      }
      if (head && total + member.height > MAX_BOX_PX) closeRun();
      if (head) setDisplayed(member.dom, false);
      else {
        head = member;
        total = 0;
        setDisplayed(member.dom, true);
      }
      this.places.set(element, { head: head.dom, before: total });
      total += member.height;
    }
    closeRun();
  }

  /** Where a block's element starts on screen; a placeholder at its run's first element's top plus the heights before it. */
  top(element: Element): number {
    this.settle();
    const place = this.places.get(element);
    if (!place) return element.getBoundingClientRect().top;
    return place.head.getBoundingClientRect().top + place.before;
  }
}

function setHeight(element: HTMLElement, height: number): void {
  const value = `${height}px`;
  if (element.style.height !== value) element.style.height = value;
}

function setDisplayed(element: HTMLElement, displayed: boolean): void {
  if (element.classList.contains(RUN_BOX_CLASS) === displayed) return;
  element.classList.toggle(RUN_BOX_CLASS, displayed);
  if (!displayed) element.removeAttribute('style');
}

/** Where a top-level block's element starts on screen, hidden placeholders included. */
export function blockTop(element: Element): number {
  const runs = element.parentElement && runsByContainer.get(element.parentElement);
  return runs ? runs.top(element) : element.getBoundingClientRect().top;
}

/**
 * The index of the last top-level block element starting at or above `y` on screen, or -1
 * when none does: a binary search, as long bodies hold tens of thousands.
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
