import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { PROGRESS_INTERVAL_MS, useGatheredProgress } from '../../../src/library/transfer/useGatheredProgress';

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it('shows many reports as one update per interval, always ending on the latest', () => {
  let renders = 0;
  const { result } = renderHook(() => {
    renders += 1;
    return useGatheredProgress(null);
  });
  const before = renders;
  act(() => {
    for (let done = 1; done <= 500; done++) result.current.report(done, 500);
  });
  expect(result.current.progress).toBeNull();
  act(() => vi.advanceTimersByTime(PROGRESS_INTERVAL_MS));
  expect(result.current.progress).toEqual({ done: 500, total: 500 });
  expect(renders - before).toBe(1);
});

it('drops reports not yet shown when reset', () => {
  const { result } = renderHook(() => useGatheredProgress(null));
  act(() => result.current.report(3, 10));
  act(() => result.current.reset(null));
  act(() => vi.advanceTimersByTime(PROGRESS_INTERVAL_MS * 2));
  expect(result.current.progress).toBeNull();
});
