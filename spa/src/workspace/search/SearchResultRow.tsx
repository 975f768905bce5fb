import { FileText } from 'lucide-react';
import { memo } from 'react';
import { highlightParts } from './highlight';

export interface SearchRow {
  docId: string;
  title: string;
  /** Full-text results only. */
  snippet?: string;
  titleMatched?: boolean;
  contentMatched?: boolean;
}

/** Text with the pattern's occurrences marked; every part is a React text node. */
function Highlighted({ text, pattern }: { text: string; pattern: RegExp | null }) {
  return (
    <>
      {highlightParts(text, pattern).map((part, index) =>
        part.marked ? (
          <mark key={index} className="rounded-sm bg-[var(--cinnabar-soft)] text-inherit">
            {part.text}
          </mark>
        ) : (
          part.text
        ),
      )}
    </>
  );
}

export interface SearchResultRowProps {
  row: SearchRow;
  id: string;
  active: boolean;
  fulltext: boolean;
  pattern: RegExp | null;
  labels: { untitled: string; titleMatch: string; contentMatch: string };
  onOpen: (docId: string) => void;
}

export const SearchResultRow = memo(function SearchResultRow({ row, id, active, fulltext, pattern, labels, onOpen }: SearchResultRowProps) {
  return (
    <li
      id={id}
      role="option"
      aria-selected={active}
      data-active={active || undefined}
      className={`flex cursor-pointer items-start gap-3 rounded-md px-3 py-2 ${active ? 'bg-[var(--ink-wash-strong)]' : 'hover:bg-[var(--ink-wash)]'}`}
      onClick={() => onOpen(row.docId)}
    >
      <FileText aria-hidden="true" className="mt-0.5 h-4 w-4 shrink-0 text-[var(--ink-mid)]" />
      <div className="min-w-0 flex-1">
        <div data-search-title className="truncate text-sm font-medium text-[var(--ink-black)]">
          {row.title ? <Highlighted text={row.title} pattern={pattern} /> : labels.untitled}
        </div>
        {fulltext && (
          <>
            {row.snippet && (
              <p className="mt-0.5 line-clamp-2 text-xs whitespace-pre-line text-[var(--ink-mid)]">
                <Highlighted text={row.snippet} pattern={pattern} />
              </p>
            )}
            <p className="mt-1 flex gap-2 text-[0.7rem] text-[var(--ink-faint)]">
              {row.titleMatched && <span>{labels.titleMatch}</span>}
              {row.contentMatched && <span>{labels.contentMatch}</span>}
            </p>
          </>
        )}
      </div>
    </li>
  );
});
