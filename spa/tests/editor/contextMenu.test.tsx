import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ContextMenu, type ContextMenuItem } from '../../src/editor/toolbar/ContextMenu';
import { placeMenu, separatorFlags } from '../../src/editor/toolbar/menuPlacement';

afterEach(cleanup);

describe('placeMenu', () => {
  const viewport = { width: 800, height: 600 };
  const size = { width: 200, height: 150 };
  it.each([
    ['room on both sides', 100, 100, { left: 100, top: 100 }],
    ['bottom-right corner opens above and to the left', 790, 590, { left: 590, top: 440 }],
    ['too close to the top-left after flipping is clamped', 150, 590, { left: 150, top: 440 }],
    ['a menu larger than the window keeps the margin', 10, 10, { left: 8, top: 8 }],
  ])('%s', (_, x, y, expected) => {
    const big = x === 10 ? { width: 900, height: 700 } : size;
    expect(placeMenu(x, y, big, viewport)).toEqual(expected);
  });
});

describe('separatorFlags', () => {
  it.each([
    ['asked-for separator', [{}, { separatorBefore: true }, {}], [false, true, false]],
    ['before the first destructive item after a harmless one', [{}, { danger: true }, { danger: true }], [false, true, false]],
    ['never before the first item', [{ danger: true }, {}], [false, false]],
    ['only once for destructive items', [{}, { danger: true }, {}, { danger: true }], [false, true, false, false]],
  ])('%s', (_, items, expected) => {
    expect(separatorFlags(items)).toEqual(expected);
  });
});

describe('ContextMenu', () => {
  function items(overrides: Partial<ContextMenuItem>[] = [{}, {}, {}]): ContextMenuItem[] {
    return overrides.map((o, i) => ({ key: `k${i}`, label: `Item ${i}`, onSelect: vi.fn(), ...o }));
  }

  it('does not appear when every item is disabled', () => {
    const { container } = render(<ContextMenu x={0} y={0} label="Menu" items={items([{ disabled: true }])} onClose={vi.fn()} />);
    expect(container.innerHTML).toBe('');
  });

  it('focuses the first enabled item and cycles over enabled items with the arrows', () => {
    render(<ContextMenu x={5} y={5} label="Menu" items={items([{ disabled: true }, {}, { disabled: true }, {}])} onClose={vi.fn()} />);
    const [, first, , last] = screen.getAllByRole('menuitem');
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(last);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowDown' });
    expect(document.activeElement).toBe(first);
    fireEvent.keyDown(screen.getByRole('menu'), { key: 'ArrowUp' });
    expect(document.activeElement).toBe(last);
  });

  it('closes before running the chosen item', () => {
    const order: string[] = [];
    const list = items([{ onSelect: () => order.push('select') }]);
    render(<ContextMenu x={0} y={0} label="Menu" items={list} onClose={() => order.push('close')} />);
    fireEvent.click(screen.getByRole('menuitem'));
    expect(order).toEqual(['close', 'select']);
  });

  it.each([
    ['Escape', () => fireEvent.keyDown(document.body, { key: 'Escape' })],
    ['a press outside', () => fireEvent.mouseDown(document.body)],
    ['a window resize', () => window.dispatchEvent(new Event('resize'))],
    ['a scroll', () => document.dispatchEvent(new Event('scroll'))],
  ])('closes on %s', (_, trigger) => {
    const onClose = vi.fn();
    render(<ContextMenu x={0} y={0} label="Menu" items={items()} onClose={onClose} />);
    act(trigger);
    expect(onClose).toHaveBeenCalled();
  });

  it('stays open on a press inside and marks destructive items', () => {
    const onClose = vi.fn();
    render(<ContextMenu x={0} y={0} label="Menu" items={items([{}, { danger: true }])} onClose={onClose} />);
    fireEvent.mouseDown(screen.getAllByRole('menuitem')[0]);
    expect(onClose).not.toHaveBeenCalled();
    expect(screen.getAllByRole('separator')).toHaveLength(1);
    expect(screen.getAllByRole('menuitem')[1].getAttribute('data-danger')).toBe('true');
  });
});
