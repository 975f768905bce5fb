import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { FormattingToolbar } from '../../src/editor/toolbar/FormattingToolbar';
import en from '../../src/frame/i18n/locales/en/editor';

function mockHover(noHover: boolean) {
  window.matchMedia = ((query: string) => ({
    matches: query === '(hover: none)' ? noHover : false,
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
  })) as unknown as typeof window.matchMedia;
}

function toolbar() {
  return screen.getByRole('toolbar', { hidden: true });
}

describe('FormattingToolbar visibility', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it('is always shown on a device without hover', () => {
    mockHover(true);
    render(<FormattingToolbar editor={null} texts={en.toolbar} registerOpenModal={() => () => undefined} />);
    expect(toolbar().getAttribute('data-shown')).toBe('true');
  });

  it('hides 300 ms after the pointer leaves, and a quick return keeps it shown', () => {
    mockHover(false);
    const { container } = render(<FormattingToolbar editor={null} texts={en.toolbar} registerOpenModal={() => () => undefined} />);
    const area = container.firstElementChild!;
    expect(toolbar().getAttribute('data-shown')).toBe('false');
    expect(toolbar().getAttribute('aria-hidden')).toBe('true');
    expect(screen.getAllByRole('button', { hidden: true }).every((b) => b.tabIndex === -1)).toBe(true);

    fireEvent.pointerEnter(area);
    expect(toolbar().getAttribute('data-shown')).toBe('true');
    fireEvent.pointerLeave(area);
    act(() => vi.advanceTimersByTime(250));
    fireEvent.pointerEnter(area);
    act(() => vi.advanceTimersByTime(400));
    expect(toolbar().getAttribute('data-shown')).toBe('true');

    fireEvent.pointerLeave(area);
    act(() => vi.advanceTimersByTime(299));
    expect(toolbar().getAttribute('data-shown')).toBe('true');
    act(() => vi.advanceTimersByTime(1));
    expect(toolbar().getAttribute('data-shown')).toBe('false');
  });

  it('shows while the keyboard focus is inside', () => {
    mockHover(false);
    render(<FormattingToolbar editor={null} texts={en.toolbar} registerOpenModal={() => () => undefined} />);
    const bold = screen.getByRole('button', { name: 'Bold', hidden: true });
    fireEvent.focus(bold);
    expect(toolbar().getAttribute('data-shown')).toBe('true');
    fireEvent.blur(bold, { relatedTarget: document.body });
    expect(toolbar().getAttribute('data-shown')).toBe('false');
  });
});

describe('FormattingToolbar link dialog', () => {
  afterEach(cleanup);

  it.each([
    ['spaces only removes the whole link', '   ', 'see docs now'],
    ['an address replaces the whole run', ' https://b.test ', 'see [docs](https://b.test) now'],
  ])('%s', async (_, answer, markdown) => {
    mockHover(false);
    const { surfaceEditor, select } = await import('./surfaceHarness');
    const { getMarkdown } = await import('../../src/editor/markdown/bridge');
    const editor = surfaceEditor('see [docs](https://a.test) now');
    select(editor, 7);
    const released = vi.fn();
    const register = vi.fn(() => released);
    render(<FormattingToolbar editor={editor} texts={en.toolbar} registerOpenModal={register} />);
    fireEvent.click(screen.getByRole('button', { name: 'Link', hidden: true }));
    const input = within(screen.getByRole('dialog')).getByRole('textbox') as HTMLInputElement;
    expect(input.value).toBe('https://a.test');
    expect(register).toHaveBeenCalledTimes(1);
    fireEvent.change(input, { target: { value: answer } });
    fireEvent.submit(input.closest('form')!);
    expect(getMarkdown(editor)).toBe(markdown);
    expect(released).toHaveBeenCalled();
    expect(screen.queryByRole('dialog')).toBeNull();
    editor.destroy();
  });

  it('cancelling changes nothing', async () => {
    mockHover(false);
    const { surfaceEditor, select } = await import('./surfaceHarness');
    const { getMarkdown } = await import('../../src/editor/markdown/bridge');
    const editor = surfaceEditor('plain text');
    select(editor, 1, 6);
    render(<FormattingToolbar editor={editor} texts={en.toolbar} registerOpenModal={() => () => undefined} />);
    fireEvent.click(screen.getByRole('button', { name: 'Link', hidden: true }));
    expect((within(screen.getByRole('dialog')).getByRole('textbox') as HTMLInputElement).value).toBe('https://');
    fireEvent.keyDown(within(screen.getByRole('dialog')).getByRole('textbox'), { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(getMarkdown(editor)).toBe('plain text');
    editor.destroy();
  });
});
