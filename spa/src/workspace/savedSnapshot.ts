import type { Document } from '../frame/api/operations/library';

/** The pending copy of a document: what the user sees and the next save sends (`revision`: the one they are based on). */
export type SavedSnapshot = Pick<
  Document,
  'title' | 'content' | 'theme' | 'coverMode' | 'coverRatio' | 'coverImageSource' | 'coverPrompt' | 'revision'
>;

export type SnapshotField = Exclude<keyof SavedSnapshot, 'revision'>;
export type SnapshotPatch = Partial<Pick<SavedSnapshot, SnapshotField>>;
export type CoverFields = Pick<SavedSnapshot, 'coverMode' | 'coverRatio' | 'coverImageSource' | 'coverPrompt'>;

export const SNAPSHOT_FIELDS: readonly SnapshotField[] = [
  'title',
  'content',
  'theme',
  'coverMode',
  'coverRatio',
  'coverImageSource',
  'coverPrompt',
];

export const DEFAULT_COVER_MODE = 'default';
export const DEFAULT_COVER_RATIO = '2.35:1';

const textOr = (value: unknown, fallback: string) => (typeof value === 'string' ? value : fallback);

/** A loaded document as a snapshot; missing fields take their defaults. */
export function snapshotOf(document: Pick<Document, 'title' | 'content' | 'revision'> & Partial<Document>): SavedSnapshot {
  return {
    title: textOr(document.title, ''),
    content: textOr(document.content, ''),
    theme: textOr(document.theme, ''),
    coverMode: textOr(document.coverMode, DEFAULT_COVER_MODE),
    coverRatio: textOr(document.coverRatio, DEFAULT_COVER_RATIO),
    coverImageSource: textOr(document.coverImageSource, ''),
    coverPrompt: textOr(document.coverPrompt, ''),
    revision: document.revision,
  };
}

export function sameFields(a: SnapshotPatch, b: SnapshotPatch): boolean {
  return SNAPSHOT_FIELDS.every((field) => a[field] === b[field]);
}

export function fieldsOf(snapshot: SavedSnapshot): Required<SnapshotPatch> {
  const fields = {} as Required<SnapshotPatch>;
  for (const field of SNAPSHOT_FIELDS) fields[field] = snapshot[field];
  return fields;
}

export function coverOf(snapshot: SavedSnapshot): CoverFields {
  const { coverMode, coverRatio, coverImageSource, coverPrompt } = snapshot;
  return { coverMode, coverRatio, coverImageSource, coverPrompt };
}
