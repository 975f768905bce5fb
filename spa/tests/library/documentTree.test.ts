import { describe, expect, it } from 'vitest';
import {
  buildFolderTree,
  canNestFolderAt,
  checkDocumentMove,
  checkFolderMove,
  checkTreeItemsMove,
  collectFolderSubtree,
  computeReorder,
  normalizeTreeSelection,
  visibleTreeRows,
} from '../../src/library/tree/documentTree';
import { buildTreeDragPayload, markdownFiles, parseTreeDragPayload, readTreeDragData, TREE_DRAG_TEXT_PREFIX, TREE_DRAG_TYPE } from '../../src/library/tree/treeDrag';

const folder = (folderId: string, parentFolderId: string | null = null, name = folderId) => ({ folderId, name, parentFolderId, organizerKind: null });
const doc = (docId: string, folderId: string | null = null, revision = 1) => ({ docId, title: docId, folderId, sortOrder: 0, revision, createdAt: null, updatedAt: null });

/** A chain of folders `prefix`0 (top level, depth 0) to `prefix`(n-1). */
const chain = (prefix: string, n: number, parent: string | null = null) =>
  Array.from({ length: n }, (_, depth) => folder(`${prefix}${depth}`, depth === 0 ? parent : `${prefix}${depth - 1}`));

describe('checkFolderMove', () => {
  // m0 has three levels below it; t0..t4 give targets at depths 0 to 4.
  const folders = [...chain('m', 4), ...chain('t', 5), folder('solo', 't0')];
  it.each([
    ['missing folder', 'ghost', 't1', { ok: false, reason: 'missing' }],
    ['missing target', 'solo', 'ghost', { ok: false, reason: 'missing' }],
    ['onto itself', 'm0', 'm0', { ok: false, reason: 'self' }],
    ['onto its own child', 'm0', 'm1', { ok: false, reason: 'cycle' }],
    ['onto a deeper descendant', 'm0', 'm3', { ok: false, reason: 'cycle' }],
    ['onto its current parent', 'solo', 't0', { ok: false, reason: 'noop' }],
    ['four levels onto depth 4', 'm0', 't4', { ok: false, reason: 'too_deep' }],
    ['four levels onto depth 3', 'm0', 't3', { ok: true }],
    ['to the root', 'solo', null, { ok: true }],
  ] as const)('%s', (_name, folderId, target, expected) => {
    expect(checkFolderMove(folders, folderId, target)).toEqual(expected);
  });

  it('stops at a cycle among the target\'s parents', () => {
    const looped = [folder('a', 'b'), folder('b', 'a'), folder('x')];
    expect(checkFolderMove(looped, 'x', 'a')).toEqual({ ok: false, reason: 'too_deep' });
  });
});

describe('checkDocumentMove', () => {
  const documents = [doc('loose'), doc('filed', 'f')];
  it.each([
    ['ghost', 'f', { ok: false, reason: 'missing' }],
    ['loose', null, { ok: false, reason: 'noop' }],
    ['filed', 'f', { ok: false, reason: 'noop' }],
    ['loose', 'f', { ok: true }],
    ['filed', null, { ok: true }],
  ] as const)('%s to %s', (docId, folderId, expected) => {
    expect(checkDocumentMove(documents, docId, folderId)).toEqual(expected);
  });
});

describe('buildFolderTree', () => {
  it('sorts names numerically, places broken chains at the root and every folder once', () => {
    const folders = [folder('f10', null, 'Week 10'), folder('f2', null, 'Week 2'), folder('orphan', 'gone'), folder('c1', 'c2'), folder('c2', 'c1'), folder('kid', 'f2')];
    const tree = buildFolderTree(folders, [doc('in-kid', 'kid'), doc('lost', 'gone'), doc('root')]);
    expect(tree.folders.map((node) => node.folder.folderId)).toEqual(['c1', 'c2', 'orphan', 'f2', 'f10']);
    expect(tree.folders[3].folders.map((node) => [node.folder.folderId, node.depth])).toEqual([['kid', 1]]);
    expect(tree.folders[3].folders[0].docs.map((entry) => entry.docId)).toEqual(['in-kid']);
    expect(tree.docs.map((entry) => entry.docId)).toEqual(['lost', 'root']);
    const rows = visibleTreeRows(tree, new Set(['f2', 'kid', 'c1']));
    expect(rows.map((row) => `${row.key}@${row.depth}`)).toEqual(['folder:c1@0', 'folder:c2@0', 'folder:orphan@0', 'folder:f2@0', 'folder:kid@1', 'doc:in-kid@2', 'folder:f10@0', 'doc:lost@0', 'doc:root@0']);
  });

  it('keeps the objects of rows that did not change and makes new ones for those that did', () => {
    const folders = [folder('a'), folder('b', 'a'), folder('c')];
    const documents = [doc('in-a', 'a'), doc('in-b', 'b'), doc('root')];
    const tree = buildFolderTree(folders, documents);
    const cache = new WeakMap();
    const closed = visibleTreeRows(tree, new Set(), cache);
    const opened = visibleTreeRows(tree, new Set(['a']), cache);
    const same = (key: string) => opened.find((row) => row.key === key) === closed.find((row) => row.key === key);
    expect(opened.map((row) => row.key)).toEqual(['folder:a', 'folder:b', 'doc:in-a', 'folder:c', 'doc:root']);
    expect([same('folder:a'), same('folder:c'), same('doc:root')]).toEqual([false, true, true]);
    expect(opened[0]).toMatchObject({ expanded: true });
    // A renamed folder is a new folder object: its row is redrawn, the others are kept.
    const renamed = buildFolderTree([folders[0], folders[1], { ...folders[2], name: 'd' }], documents);
    const after = visibleTreeRows(renamed, new Set(['a']), cache);
    expect(after.map((row) => row === opened.find((old) => old.key === row.key))).toEqual([true, true, true, false, true]);
  });

  it('keeps a folder whose chain reaches the root below a sound ancestor', () => {
    const tree = buildFolderTree([folder('a'), folder('b', 'a'), folder('c', 'b')], []);
    expect(tree.folders[0].folders[0].folders[0]).toMatchObject({ folder: { folderId: 'c' }, depth: 2 });
  });
});

describe('canNestFolderAt', () => {
  it.each([
    [-1, true],
    [6, true],
    [7, false],
  ])('depth %i -> %s', (depth, allowed) => expect(canNestFolderAt(depth)).toBe(allowed));
});

describe('selection and subtrees', () => {
  const folders = [folder('a'), folder('b', 'a'), folder('c')];
  const documents = [doc('in-b', 'b', 4), doc('in-c', 'c', 7), doc('loose', null, 2)];

  it('keeps a selected folder and drops what lies inside it, giving documents their revision', () => {
    const items = normalizeTreeSelection(
      [{ kind: 'doc', id: 'in-b' }, { kind: 'folder', id: 'a' }, { kind: 'folder', id: 'b' }, { kind: 'doc', id: 'in-c' }, { kind: 'doc', id: 'in-c' }],
      folders,
      documents,
    );
    expect(items).toEqual([{ kind: 'folder', id: 'a' }, { kind: 'doc', id: 'in-c', revision: 7 }]);
  });

  it('collects a subtree breadth first with its documents', () => {
    expect(collectFolderSubtree(folders, documents, ['a'])).toEqual({ folderIds: ['a', 'b'], docIds: ['in-b'] });
  });

  it('accepts a multiple move only when nothing is refused but no-ops and something changes', () => {
    const items = normalizeTreeSelection([{ kind: 'folder', id: 'b' }, { kind: 'doc', id: 'loose' }], folders, documents);
    expect(checkTreeItemsMove(items, folders, documents, 'c')).toEqual(items);
    expect(checkTreeItemsMove(items, folders, documents, 'b')).toBeNull();
    expect(checkTreeItemsMove([{ kind: 'doc', id: 'loose' }], folders, documents, null)).toBeNull();
    expect(checkTreeItemsMove([{ kind: 'doc', id: 'loose' }, { kind: 'doc', id: 'in-c' }], folders, documents, null)).toEqual([{ kind: 'doc', id: 'in-c' }]);
  });
});

describe('computeReorder', () => {
  const documents = [doc('a', 'f'), doc('b', 'f'), doc('c', 'f'), doc('x', 'g')];
  it.each([
    [['a'], 'c', 'after', ['b', 'c', 'a']],
    [['c'], 'a', 'before', ['c', 'a', 'b']],
    [['c', 'a'], 'b', 'after', ['b', 'a', 'c']],
  ] as const)('%j dropped %s %s', (dragged, target, place, order) => {
    expect(computeReorder(documents, dragged, target, place)).toEqual({ folderId: 'f', docIds: order });
  });
  it.each([
    ['across folders', ['x'], 'a', 'before'],
    ['onto a dragged row', ['a', 'b'], 'b', 'after'],
    ['to where it is', ['a'], 'b', 'before'],
  ] as const)('refuses %s', (_name, dragged, target, place) => {
    expect(computeReorder(documents, dragged, target, place)).toBeNull();
  });
});

describe('tree drag payload', () => {
  it.each([
    ['a blank id', { kind: 'doc', id: '  ' }, null],
    ['an unknown kind', { kind: 'image', id: 'x' }, null],
    ['repeated and blank ids', { kind: 'doc', id: 'a', ids: ['a', 'b', 'a', ''] }, { kind: 'doc', id: 'a', ids: ['a', 'b'] }],
    ['a one-entry selection', { kind: 'folder', id: 'f', selection: [{ kind: 'folder', id: 'f' }, { kind: 'bad', id: 'x' }] }, { kind: 'folder', id: 'f' }],
    ['not an object', 'doc:a', null],
  ])('reads %s', (_name, value, expected) => {
    expect(parseTreeDragPayload(value)).toEqual(expected);
  });

  it('carries the selection only from a selected row, documents first-dragged', () => {
    const selection = [{ kind: 'folder', id: 'f' }, { kind: 'doc', id: 'a' }, { kind: 'doc', id: 'b' }] as const;
    expect(buildTreeDragPayload({ kind: 'doc', id: 'b' }, [...selection])).toEqual({ kind: 'doc', id: 'b', ids: ['b', 'a'], selection });
    expect(buildTreeDragPayload({ kind: 'doc', id: 'z' }, [...selection])).toEqual({ kind: 'doc', id: 'z' });
  });

  it('reads the tree type first, then the prefixed plain text', () => {
    const data = (values: Record<string, string>) => ({ getData: (type: string) => values[type] ?? '' });
    expect(readTreeDragData(data({ [TREE_DRAG_TYPE]: '{"kind":"doc","id":"a"}' }))).toEqual({ kind: 'doc', id: 'a' });
    expect(readTreeDragData(data({ 'text/plain': `${TREE_DRAG_TEXT_PREFIX}{"kind":"folder","id":"f"}` }))).toEqual({ kind: 'folder', id: 'f' });
    expect(readTreeDragData(data({ 'text/plain': '{"kind":"folder","id":"f"}' }))).toBeNull();
  });

  it('imports only Markdown files, in any case', () => {
    const files = [new File(['#'], 'A.MD'), new File(['t'], 'b.txt'), new File(['#'], 'c.md.txt')];
    expect(markdownFiles(files).map((file) => file.name)).toEqual(['A.MD']);
  });
});
