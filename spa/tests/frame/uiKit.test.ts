import { describe, expect, it } from 'vitest';
import { avatarInitial } from '../../src/frame/ui/components/UserAvatar';
import { formatBytes } from '../../src/frame/ui/formatBytes';
import { hasOpenModal, isOnlyOpenModal, registerOpenModal } from '../../src/frame/ui/modals';

describe('formatBytes', () => {
  it.each([
    [-5, 'en', '0 B'],
    [Number.NaN, 'en', '0 B'],
    [0, 'en', '0 B'],
    [1023, 'en', '1,023 B'],
    [1024, 'en', '1 KB'],
    [1536, 'en', '1.5 KB'],
    [1048575, 'en', '1,024 KB'],
    [1048576, 'en', '1 MB'],
    [5 * 1024 ** 5, 'en', '5,120 TB'],
    [1536, 'fr', '1,5 KB'],
  ])('%d in %s gives %s', (bytes, locale, expected) => {
    expect(formatBytes(bytes, locale).replace(/\u202f|\u00a0/g, ' ')).toBe(expected);
  });
});

describe('modal counter', () => {
  it('lowers once per registration and never below zero', () => {
    const releaseFirst = registerOpenModal();
    const releaseSecond = registerOpenModal();
    expect(isOnlyOpenModal()).toBe(false);
    releaseFirst();
    releaseFirst();
    expect(isOnlyOpenModal()).toBe(true);
    releaseSecond();
    expect(hasOpenModal()).toBe(false);
    releaseSecond();
    const releaseThird = registerOpenModal();
    expect(isOnlyOpenModal()).toBe(true);
    releaseThird();
    expect(hasOpenModal()).toBe(false);
  });
});

describe('avatarInitial', () => {
  it.each([
    ['  émile ', 'É'],
    ['😀 smile', '😀'],
    ['   ', ''],
  ])('%j starts with %j', (name, initial) => {
    expect(avatarInitial(name)).toBe(initial);
  });
});
