import { describe, expect, it } from 'vitest';
import { blockStartingAbove, blockTop, isRunMember, PlaceholderRuns, type RunMember } from '../../src/editor/document/placeholderRuns';

/**
 * A container of drawn blocks ("d") and placeholders (their heights), in order: drawn blocks in
 * the page, as the editor places them, and placeholders out of it until their runs place them.
 */
function blocks(layout: Array<number | 'd'>) {
  const container = document.createElement('div');
  const order: HTMLElement[] = [];
  const runs = new PlaceholderRuns();
  runs.attach(container, () => order, (change) => change());
  const members: RunMember[] = [];
  for (const item of layout) {
    const dom = document.createElement(item === 'd' ? 'p' : 'div');
    order.push(dom);
    if (item === 'd') {
      container.appendChild(dom);
      continue;
    }
    const member = { dom, height: item, detached: true };
    members.push(member);
    runs.add(member);
  }
  return { container, order, runs, members };
}

/** What the engine is given to lay out: a drawn block, or a run's box with its height. */
const shown = (container: HTMLElement) =>
  Array.from(container.children as HTMLCollectionOf<HTMLElement>).map((element) => (element.tagName === 'P' ? 'd' : element.style.height));

/** Each placeholder is marked as kept out of the page exactly when it is. */
const markedAsPlaced = (container: HTMLElement, members: RunMember[]) => members.every((member) => member.detached === (member.dom.parentNode !== container));

describe('placeholder runs', () => {
  it.each([
    ['one run between drawn blocks', [10, 20, 30, 'd', 'd', 5] as Array<number | 'd'>, ['60px', 'd', 'd', '5px']],
    ['drawn blocks split runs', ['d', 7, 'd', 8, 9, 'd'] as Array<number | 'd'>, ['d', '7px', 'd', '17px', 'd']],
    ['a body of placeholders only', [1, 2, 3] as Array<number | 'd'>, ['6px']],
    ['a long run takes several boxes', [3000, 800, 500, 100] as Array<number | 'd'>, ['3800px', '600px']],
  ])('%s', (_case, layout, expected) => {
    const { container, runs, members } = blocks(layout);
    runs.settle();
    expect(shown(container)).toEqual(expected);
    expect(markedAsPlaced(container, members)).toBe(true);
  });

  it('groups again when a placeholder goes, changes height, or a block is drawn in a run', () => {
    const { container, order, runs, members } = blocks([10, 20, 30, 'd']);
    runs.settle();
    expect(shown(container)).toEqual(['60px', 'd']);
    // The middle placeholder gives way to its drawn block, which the editor places after the run's box.
    const drawn = document.createElement('p');
    order[1] = drawn;
    runs.remove(members[1]);
    container.insertBefore(drawn, members[0].dom.nextSibling);
    runs.settle();
    expect(shown(container)).toEqual(['10px', 'd', '30px', 'd']);
    expect(container.children[2]).toBe(members[2].dom);
    // A drawn block removed joins the runs on either side, though no placeholder changed.
    order.splice(1, 1);
    drawn.remove();
    runs.settle();
    expect(shown(container)).toEqual(['40px', 'd']);
    expect(markedAsPlaced(container, [members[0], members[2]])).toBe(true);
    (members[2] as { height: number }).height = 15;
    runs.changed();
    runs.settle();
    expect(shown(container)).toEqual(['25px', 'd']);
  });

  it('lists exactly the placeholders still held after some went, in any order', () => {
    const { runs, members } = blocks([1, 2, 3, 4, 5]);
    for (const index of [1, 4, 0]) runs.remove(members[index]);
    runs.remove(members[1]);
    expect(new Set(runs.all())).toEqual(new Set([members[2], members[3]]));
    expect(members.map((member) => isRunMember(member.dom))).toEqual([false, false, true, true, false]);
    for (const member of [members[3], members[2]]) runs.remove(member);
    expect([...runs.all()]).toEqual([]);
  });

  it.each([
    ['grows within its box', [10, 20, 'd', 30], [[0, 25]]],
    ['shrinks', [10, 20, 'd', 30], [[1, 5]]],
    ['grows past one box', [2000, 1900, 300, 'd'], [[0, 2200]]],
    ['grows alone in a box already too tall', [5000, 100, 'd'], [[0, 6000]]],
    ['shrinks in a box the limit parted from the next, which still does not fit', [2000, 1900, 300, 'd'], [[1, 1800]]],
    ['shrinks so that the next box\'s first member fits in its box', [2000, 1900, 300, 'd'], [[1, 1500]]],
    ['shrinks alone in a box too tall, leaving room for the next', [5000, 100, 'd'], [[0, 3000]]],
    ['shrinks first in a box, which the box before now has room for', [2000, 1900, 300, 50, 'd'], [[2, 50]]],
    ['shrinks in two boxes at once, one now taking in a member of the next', [3000, 900, 200, 'd', 2500, 1000, 700], [[1, 700], [5, 900]]],
    ['grows in one box and shrinks in another', [10, 20, 'd', 2000, 1900, 300], [[0, 40], [4, 1950]]],
  ] as Array<[string, Array<number | 'd'>, Array<[number, number]>]>)('shows the runs a fresh grouping shows when a placeholder %s', (_case, layout, changes) => {
    const { container, runs, members } = blocks(layout);
    runs.settle();
    for (const [index, height] of changes) {
      (members[index] as { height: number }).height = height;
      runs.changed(members[index]);
    }
    runs.settle();
    const heights = new Map(changes);
    let placeholder = -1;
    const fresh = blocks(layout.map((item) => (item === 'd' ? item : (heights.get(++placeholder) ?? item))));
    fresh.runs.settle();
    expect(shown(container)).toEqual(shown(fresh.container));
    expect(markedAsPlaced(container, members)).toBe(true);
    // Where each block starts within its run's box follows the new heights.
    const tops = members.map((member) => blockTop(member.dom) - blockTop(members[0].dom));
    expect(tops).toEqual(fresh.members.map((member) => blockTop(member.dom) - blockTop(fresh.members[0].dom)));
  });

  it('places the blocks a run stands for within its box', () => {
    const { container, runs, members } = blocks([10, 20, 30]);
    runs.settle();
    // No layout here: the box starts at 0.
    expect(members.map((member) => blockTop(member.dom))).toEqual([0, 10, 30]);
    expect([5, 15, 29, 30, 70].map((y) => blockStartingAbove(container.children, y))).toEqual([members[0].dom, members[1].dom, members[1].dom, members[2].dom, members[2].dom]);
  });
});
