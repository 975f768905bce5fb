import { useNavigate } from '@tanstack/react-router';
import { Search, X } from 'lucide-react';
import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { wrapMatchIndex } from '../../editor/search/findTextMatches';
import { isDesktopApp } from '../../frame/desktop/bridge';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { useDocumentSearch, useDocuments } from '../../frame/query/library';
import { useBodyScrollLock } from '../../frame/ui/useBodyScrollLock';
import { useDesktopMenuAction } from '../../frame/ui/useDesktopMenuAction';
import { useDialogFocus } from '../../frame/ui/useDialogFocus';
import { useOpenModalRegistration } from '../../frame/ui/useOpenModalRegistration';
import { highlightPattern } from './highlight';
import { quickOpenIndex, quickOpenMatches } from './quickOpenMatches';
import { SearchResultRow, type SearchRow } from './SearchResultRow';
import { useSearchDialog } from './useSearchDialog';
import { useSearchKeys } from './useSearchKeys';

const SEPARATOR = ' · ';
const SEARCH_KEYS = '⌘K / Ctrl+K';
const DESKTOP_SEARCH_KEYS = '⌘⇧F / Ctrl+Shift+F';
const NO_ROWS: readonly SearchRow[] = [];

/** The active row: the first one whenever the rows change, none without rows. */
function useActiveRow(rows: readonly SearchRow[]): [number, (index: number) => void] {
  const [state, setState] = useState({ rows, index: rows.length > 0 ? 0 : -1 });
  if (state.rows !== rows) {
    const reset = { rows, index: rows.length > 0 ? 0 : -1 };
    setState(reset);
    return [reset.index, (index) => setState({ rows, index })];
  }
  return [state.index, (index) => setState({ rows, index })];
}

/**
 * The header's document search: a button, the search keys, the native menu's
 * "quick-open" and "search-all-documents", and the dialog with its two modes —
 * quick open over the document list's titles, and full-text search.
 */
export function QuickOpenDialog() {
  const { t } = useI18n();
  const texts = t.search;
  const navigate = useNavigate();
  const desktop = isDesktopApp();
  const { state, openIn, close, setText } = useSearchDialog();
  const { open, mode, text, term } = state;
  const fulltext = mode === 'fulltext';

  useSearchKeys(open, openIn, close);
  useDesktopMenuAction((action) => {
    if (action === 'quick-open') openIn('quick-open');
    else if (action === 'search-all-documents') openIn('fulltext');
  });
  useOpenModalRegistration(open);
  useBodyScrollLock(open);

  const dialog = useRef<HTMLDivElement>(null);
  const input = useRef<HTMLInputElement>(null);
  useDialogFocus(open, dialog, input);

  const documents = useDocuments(open && !fulltext);
  const search = useDocumentSearch(term, open && fulltext);
  const index = useMemo(() => quickOpenIndex(documents.data ?? []), [documents.data]);
  const quick = useMemo(() => quickOpenMatches(index, text), [index, text]);
  const rows: readonly SearchRow[] = fulltext ? (term === '' ? NO_ROWS : (search.data ?? NO_ROWS)) : quick.rows;
  const pattern = useMemo(() => highlightPattern(fulltext ? term : text.trim()), [fulltext, term, text]);
  const [active, setActive] = useActiveRow(rows);

  const listId = useId();
  const rowId = (position: number) => `${listId}-${position}`;
  useEffect(() => {
    if (active >= 0) document.getElementById(`${listId}-${active}`)?.scrollIntoView?.({ block: 'nearest' });
  }, [active, listId]);

  const openDocument = useCallback(
    (docId: string) => {
      close();
      void navigate({ to: '/editor/$docId', params: { docId } });
    },
    [close, navigate],
  );

  const onInputKey = (event: ReactKeyboardEvent<HTMLInputElement>) => {
    if (event.nativeEvent.isComposing) return;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      setActive(wrapMatchIndex(active, rows.length, event.key === 'ArrowDown' ? 1 : -1));
    } else if (event.key === 'Enter') {
      event.preventDefault();
      const row = rows[active];
      if (row) openDocument(row.docId);
    }
  };

  const labels = useMemo(
    () => ({ untitled: texts.untitled, titleMatch: texts.titleMatch, contentMatch: texts.contentMatch }),
    [texts],
  );

  let status: string | null = null;
  if (fulltext) {
    if (term === '') status = texts.startTyping;
    else if (search.isError) status = texts.loadFailed;
    else if (search.isPending) status = texts.loading;
    else if (rows.length === 0) status = texts.noResults;
  } else if (documents.data === undefined) status = documents.isError ? texts.loadFailed : texts.loading;
  else if (rows.length === 0) status = texts.quickOpenEmpty;

  // Quick open's key exists only in the shell, so a browser shows no hint for it.
  const footer = (fulltext ? [texts.hint, desktop && DESKTOP_SEARCH_KEYS] : [desktop && texts.quickOpenHint, quick.more && texts.quickOpenMore])
    .filter(Boolean)
    .join(SEPARATOR);
  const label = fulltext ? texts.title : texts.quickOpenTitle;

  return (
    <>
      <button
        type="button"
        title={`${texts.button}${SEPARATOR}${SEARCH_KEYS}`}
        onClick={() => openIn('fulltext')}
        className="flex items-center gap-1.5 rounded-md px-2 py-1.5 text-sm text-[var(--ink-strong)] hover:bg-[var(--ink-wash-strong)]"
      >
        <Search aria-hidden="true" className="h-4 w-4" />
        <span className="sr-only sm:not-sr-only">{texts.button}</span>
        <kbd aria-hidden="true" className="rounded border border-[var(--ink-line)] px-1 font-mono text-[0.65rem] text-[var(--ink-mid)]">
          ⌘K
        </kbd>
      </button>
      {open && (
        <div className="fixed inset-0 z-50 flex items-start justify-center bg-black/45 px-4 pt-[12vh]" onMouseDown={close}>
          <div
            ref={dialog}
            role="dialog"
            aria-modal="true"
            aria-label={label}
            data-search-mode={mode}
            tabIndex={-1}
            className="flex max-h-[70vh] w-full max-w-xl flex-col overflow-hidden rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] text-[var(--ink-black)] shadow-2xl"
            onMouseDown={(event) => event.stopPropagation()}
          >
            <div className="flex items-center gap-2 border-b border-[var(--ink-line)] px-3 py-2">
              <Search aria-hidden="true" className="h-4 w-4 shrink-0 text-[var(--ink-mid)]" />
              <input
                ref={input}
                type="text"
                value={text}
                onChange={(event) => setText(event.target.value)}
                onKeyDown={onInputKey}
                placeholder={fulltext ? texts.placeholder : texts.quickOpenPlaceholder}
                aria-label={label}
                role="combobox"
                aria-expanded={rows.length > 0}
                aria-controls={listId}
                aria-activedescendant={active >= 0 ? rowId(active) : undefined}
                autoComplete="off"
                spellCheck={false}
                className="min-w-0 flex-1 bg-transparent py-1 text-sm outline-none placeholder:text-[var(--ink-faint)]"
              />
              <button type="button" aria-label={texts.close} onClick={close} className="rounded-md p-1 hover:bg-[var(--ink-wash-strong)]">
                <X aria-hidden="true" className="h-4 w-4" />
              </button>
            </div>
            <div className="min-h-0 flex-1 overflow-y-auto p-2">
              {status !== null ? (
                <p role="status" className="px-3 py-6 text-center text-sm text-[var(--ink-mid)]">
                  {status}
                </p>
              ) : (
                <ul id={listId} role="listbox" aria-label={texts.results}>
                  {rows.map((row, position) => (
                    <SearchResultRow
                      key={position}
                      id={rowId(position)}
                      row={row}
                      active={position === active}
                      fulltext={fulltext}
                      pattern={pattern}
                      labels={labels}
                      onOpen={openDocument}
                    />
                  ))}
                </ul>
              )}
            </div>
            {footer !== '' && <p className="border-t border-[var(--ink-line)] px-4 py-2 text-xs text-[var(--ink-faint)]">{footer}</p>}
          </div>
        </div>
      )}
    </>
  );
}
