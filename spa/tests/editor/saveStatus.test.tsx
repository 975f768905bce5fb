import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { SaveStatus, type SaveState } from '../../src/editor/document/SaveStatus';
import en from '../../src/frame/i18n/locales/en/editor';

const errorText = (code: string) => (code === 'storage_quota_exceeded' ? 'Your storage is full.' : undefined);

afterEach(cleanup);

describe('SaveStatus', () => {
  it.each<[SaveState, string | undefined, string | null, string]>([
    ['idle', undefined, null, ''],
    ['saving', undefined, 'Saving…', ''],
    ['saved', undefined, 'Saved', ''],
    ['conflict', undefined, 'Resolve conflict', 'text-red-600'],
    ['backed-up', 'storage_quota_exceeded', 'Save failed · Your storage is full. · Draft backed up · Retry', 'text-amber-600'],
    ['backed-up', 'no_text_for_this', 'Save failed · Draft backed up · Retry', 'text-amber-600'],
    ['failed', undefined, 'Save failed · Backup failed; copy the document now · Retry', 'text-red-600'],
  ])('%s (%s)', (status, code, text, tone) => {
    const { container } = render(<SaveStatus status={status} errorCode={code} texts={en} errorText={errorText} onRetry={() => undefined} />);
    expect(container.textContent || null).toBe(text);
    if (tone) expect(container.firstElementChild!.className).toContain(tone);
  });

  it('retries from a failed save', () => {
    const onRetry = vi.fn();
    render(<SaveStatus status="failed" texts={en} errorText={errorText} onRetry={onRetry} />);
    fireEvent.click(screen.getByRole('button'));
    expect(onRetry).toHaveBeenCalledOnce();
  });
});
