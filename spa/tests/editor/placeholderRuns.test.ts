import { describe, expect, it } from 'vitest';
import { PlaceholderRuns, RUN_BOX_CLASS, type RunMember } from '../../src/editor/document/placeholderRuns';

/** A container of drawn blocks ("d") and placeholders (their heights), in order. */
function blocks(layout: Array<number | 'd'>) {
  const container = document.createElement('div');
  const runs = new PlaceholderRuns();
  runs.attach(container);
  const members: RunMember[] = [];
  for (const item of layout) {
    const dom = document.createElement(item === 'd' ? 'p' : 'div');
    container.appendChild(dom);
    if (item === 'd') continue;
    const member = { dom, height: item };
    members.push(member);
    runs.add(member);
  }
  return { container, runs, members };
}

/** What the engine is given to lay out: a drawn block, a run's box with its height, or nothing. */
const shown = (container: HTMLElement) =>
  Array.from(container.children as HTMLCollectionOf<HTMLElement>).map((element) =>
    element.tagName === 'P' ? 'd' : element.classList.contains(RUN_BOX_CLASS) ? element.style.height : '-',
  );

describe('placeholder runs', () => {
  it.each([
    ['one run between drawn blocks', [10, 20, 30, 'd', 'd', 5] as Array<number | 'd'>, ['60px', '-', '-', 'd', 'd', '5px']],
    ['drawn blocks split runs', ['d', 7, 'd', 8, 9, 'd'] as Array<number | 'd'>, ['d', '7px', 'd', '17px', '-', 'd']],
    ['a body of placeholders only', [1, 2, 3] as Array<number | 'd'>, ['6px', '-', '-']],
    ['a long run takes several boxes', [3000, 800, 500, 100] as Array<number | 'd'>, ['3800px', '-', '600px', '-']],
  ])('%s', (_case, layout, expected) => {
    const { container, runs } = blocks(layout);
    runs.settle();
    expect(shown(container)).toEqual(expected);
  });

  it('groups again when a placeholder goes, changes height, or a block is drawn in a run', () => {
    const { container, runs, members } = blocks([10, 20, 30, 'd']);
    runs.settle();
    // The middle placeholder gives way to its drawn block.
    const drawn = document.createElement('p');
    container.replaceChild(drawn, members[1].dom);
    runs.remove(members[1]);
    runs.settle();
    expect(shown(container)).toEqual(['10px', 'd', '30px', 'd']);
    // A drawn block removed joins the runs on either side, though no placeholder changed.
    drawn.remove();
    runs.settle();
    expect(shown(container)).toEqual(['40px', '-', 'd']);
    (members[2] as { height: number }).height = 15;
    runs.changed();
    runs.settle();
    expect(shown(container)).toEqual(['25px', '-', 'd']);
  });
});
