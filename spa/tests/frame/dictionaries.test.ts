import { describe, expect, it } from 'vitest';
import { ApiError } from '../../src/frame/api/apiError';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { errorText } from '../../src/frame/i18n/errorText';

// Key path -> leaf kind, for every section of a dictionary.
function shapeOf(value: unknown, path = '', into: Record<string, string> = {}): Record<string, string> {
  if (typeof value === 'string') into[path] = value.trim() ? 'text' : 'empty text';
  else if (Array.isArray(value)) {
    into[path] = 'list';
    value.forEach((item, index) => shapeOf(item, `${path}[${index}]`, into));
  } else if (value && typeof value === 'object') {
    for (const [key, child] of Object.entries(value)) shapeOf(child, path ? `${path}.${key}` : key, into);
  } else into[path] = typeof value;
  return into;
}

describe('dictionaries', () => {
  const english = shapeOf(dictionaries.en);

  it.each(['zh', 'fr', 'ja'] as const)('%s has exactly the key paths and leaf shapes of English', (locale) => {
    expect(shapeOf(dictionaries[locale])).toEqual(english);
  });

  it('holds only non-empty texts and lists as leaves', () => {
    for (const dictionary of Object.values(dictionaries)) {
      const odd = Object.entries(shapeOf(dictionary)).filter(([, kind]) => kind !== 'text' && kind !== 'list');
      expect(odd).toEqual([]);
    }
  });
});

describe('errorText', () => {
  it.each([
    [new ApiError(409, 'raw', { code: 'session_changed' }), dictionaries.fr.errors.session_changed],
    [new ApiError(400, 'Service says no', { code: 'no_such_code' }), 'Service says no'],
    [new ApiError(400, 'Service says no', { code: 'constructor' }), 'Service says no'],
    [new ApiError(500, 'Request failed (500)'), 'Request failed (500)'],
    [new TypeError('Failed to fetch'), 'fallback'],
  ])('%o shows %j', (error, expected) => {
    expect(errorText(dictionaries.fr, error, 'fallback')).toBe(expected);
  });
});
