import { describe, expect, it } from 'vitest';
import { decideDocumentReconcile, decideFolderReconcile, type FolderShape } from '../../../src/library/sync/decide';
import type { DocumentSyncState, FolderSyncState } from '../../../src/library/offline/rows';

describe('decideDocumentReconcile', () => {
  it.each<[DocumentSyncState, number, number, boolean, string]>([
    ['conflict', 1, 5, false, 'unchanged'],
    ['trash', 1, 5, false, 'unchanged'],
    ['clean', 5, 5, false, 'unchanged'],
    ['update', 5, 5, false, 'unchanged'],
    ['clean', 4, 5, false, 'replace-clean'],
    ['clean', 4, 5, true, 'replace-clean'],
    ['update', 4, 5, true, 'acknowledge-local'],
    ['create', 0, 1, true, 'acknowledge-local'],
    ['update', 4, 5, false, 'conflict'],
    ['create', 0, 1, false, 'conflict'],
  ])('%s row at base %i against revision %i (same copy: %s) -> %s', (state, base, revision, same, expected) => {
    expect(decideDocumentReconcile({ sync_state: state, base_revision: base }, { revision }, () => same)).toBe(expected);
  });
});

describe('decideFolderReconcile', () => {
  const service: FolderShape = { name: 'Notes', parentFolderId: 'p', organizerKind: null };
  it.each<[FolderSyncState, Partial<FolderShape>, string]>([
    ['conflict', { name: 'Other' }, 'unchanged'],
    ['delete', {}, 'unchanged'],
    ['clean', {}, 'unchanged'],
    ['clean', { name: 'Other' }, 'replace-clean'],
    ['clean', { parentFolderId: null }, 'replace-clean'],
    ['clean', { organizerKind: 'topic' }, 'replace-clean'],
    ['create', {}, 'acknowledge-local'],
    ['update', {}, 'acknowledge-local'],
    ['update', { name: 'Other' }, 'keep-local'],
    ['create', { parentFolderId: 'q' }, 'keep-local'],
  ])('%s folder differing by %j -> %s', (state, change, expected) => {
    expect(decideFolderReconcile({ ...service, ...change, sync_state: state }, service)).toBe(expected);
  });

  it('takes an absent organizer kind as none', () => {
    expect(decideFolderReconcile({ name: 'A', parentFolderId: null, sync_state: 'clean' }, { name: 'A', parentFolderId: null, organizerKind: null })).toBe('unchanged');
  });
});
