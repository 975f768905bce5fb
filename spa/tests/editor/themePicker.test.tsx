import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ThemePicker } from '../../src/editor/themes/ThemePicker';
import en from '../../src/frame/i18n/locales/en/editor';

afterEach(cleanup);

describe('ThemePicker', () => {
  it('offers default styling and the grouped themes, and reports the chosen id', () => {
    const onChange = vi.fn();
    const { rerender } = render(<ThemePicker value="" onChange={onChange} texts={en} />);
    expect(screen.getByText('Default styling', { selector: 'span' })).toBeTruthy();
    const select = screen.getByRole('combobox', { name: 'Theme' }) as HTMLSelectElement;
    const groups = Array.from(select.querySelectorAll('optgroup')).map((group) => group.label);
    expect(groups).toEqual(['Recommended', 'Classic media', 'Tech & product', 'Publishing', 'Chinese social']);
    expect(select.options).toHaveLength(20);

    fireEvent.change(select, { target: { value: 'github' } });
    expect(onChange).toHaveBeenCalledWith('github');
    rerender(<ThemePicker value="github" onChange={onChange} texts={en} />);
    expect(screen.getByText('GitHub README', { selector: 'span' })).toBeTruthy();
    fireEvent.change(select, { target: { value: '' } });
    expect(onChange).toHaveBeenLastCalledWith('');
  });
});
