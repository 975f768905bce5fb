import { describe, expect, it } from 'vitest';
import { decideRemoteUpdate } from '../../src/workspace/remoteUpdate';

describe('decideRemoteUpdate', () => {
  it.each([
    [5, 7, false, 'apply'],
    [5, 7, true, 'prompt'],
    [5, 5, false, 'unchanged'],
    [5, 5, true, 'unchanged'],
    [7, 5, false, 'unchanged'],
    [0, 1, false, 'apply'],
    [5, Number.NaN, false, 'unchanged'],
  ] as const)('local %i, remote %i, dirty %s -> %s', (local, remote, dirty, expected) => {
    expect(decideRemoteUpdate(local, remote, dirty)).toBe(expected);
  });
});
