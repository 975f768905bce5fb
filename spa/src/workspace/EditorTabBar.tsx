import { MoreHorizontal, Plus, X } from 'lucide-react';
import { useEffect, useRef, useState, type KeyboardEvent, type MouseEvent } from 'react';
import { useI18n } from '../frame/i18n/I18nProvider';
import type { DocumentSaveState } from './documentSaver';
import { tabsToClose, type TabCloseScope } from './tabState';

export interface EditorTabBarProps {
  tabs: string[];
  activeDocId: string | null;
  titleOf: (docId: string) => string;
  statusOf: (docId: string) => DocumentSaveState;
  dirtyOf: (docId: string) => boolean;
  onSelect: (docId: string) => void;
  onClose: (docId: string) => void;
  onCloseTabs: (ids: string[]) => void;
  onCloseAll: () => void;
  closingAll: boolean;
  onCreate: () => void;
  creating: boolean;
  /** The shell: menu labels and buttons name their keyboard shortcuts. */
  desktopShortcuts: boolean;
}

interface TabMenu {
  docId: string | null;
  x: number;
  y: number;
}

const MARK_CLASS: Partial<Record<DocumentSaveState, string>> = {
  'backed-up': 'bg-amber-500',
  failed: 'bg-red-500',
  conflict: 'bg-red-500',
};

/** The attribute every tab of the bar carries; focus inside the bar keeps an editor's selection record. */
export const EDITOR_TAB_ATTRIBUTE = 'data-vantrel-editor-tab';
export const EDITOR_TAB_BAR_ATTRIBUTE = 'data-vantrel-editor-tab-bar';

export function EditorTabBar(props: EditorTabBarProps) {
  const { t } = useI18n();
  const texts = t.editor;
  const [menu, setMenu] = useState<TabMenu | null>(null);

  const tooltipOf = (docId: string, title: string) => {
    const status = props.statusOf(docId);
    if (status === 'conflict') return texts.resolveConflict;
    if (status === 'backed-up') return `${texts.saveFailed} · ${texts.saveFailedBackedUp}`;
    if (status === 'failed') return `${texts.saveFailed} · ${texts.saveBackupFailed}`;
    return title;
  };

  const openMenuAt = (docId: string | null, x: number, y: number) => setMenu({ docId, x, y });
  const openMenuBelow = (docId: string | null, element: HTMLElement) => {
    const box = element.getBoundingClientRect();
    openMenuAt(docId, box.left, box.bottom);
  };

  const onTabKeyDown = (event: KeyboardEvent<HTMLDivElement>, docId: string) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      props.onSelect(docId);
    } else if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      openMenuBelow(docId, event.currentTarget);
    }
  };

  const newDocumentLabel = props.desktopShortcuts ? `${texts.newDocument} (⌘N / Ctrl+N)` : texts.newDocument;
  const closeTabLabel = props.desktopShortcuts ? `${texts.closeTab} (⌘W / Ctrl+W)` : texts.closeTab;

  return (
    <div className="vt-editor-tab-bar flex items-stretch border-b border-neutral-200 dark:border-neutral-800" {...{ [EDITOR_TAB_BAR_ATTRIBUTE]: '' }}>
      <div role="tablist" aria-label={texts.tabsLabel} className="flex min-w-0 flex-1 overflow-x-auto [scrollbar-width:none] [&::-webkit-scrollbar]:hidden">
        {props.tabs.map((docId) => {
          const title = props.titleOf(docId) || texts.untitled;
          const active = docId === props.activeDocId;
          const status = props.statusOf(docId);
          const mark = MARK_CLASS[status] ?? (props.dirtyOf(docId) ? 'bg-neutral-400' : null);
          return (
            <div
              key={docId}
              role="tab"
              tabIndex={active ? 0 : -1}
              aria-selected={active}
              title={tooltipOf(docId, title)}
              {...{ [EDITOR_TAB_ATTRIBUTE]: docId }}
              className={`group flex max-w-[11rem] shrink-0 cursor-pointer items-center gap-1.5 border-r border-neutral-200 px-3 py-1.5 text-sm dark:border-neutral-800 ${
                active ? 'bg-white font-medium dark:bg-neutral-900' : 'text-neutral-500 hover:bg-neutral-50 dark:hover:bg-neutral-800'
              }`}
              onClick={() => props.onSelect(docId)}
              onKeyDown={(event) => onTabKeyDown(event, docId)}
              onMouseDown={(event: MouseEvent) => event.button === 1 && event.preventDefault()}
              onAuxClick={(event) => {
                if (event.button !== 1) return;
                event.preventDefault();
                props.onClose(docId);
              }}
              onContextMenu={(event) => {
                event.preventDefault();
                openMenuAt(docId, event.clientX, event.clientY);
              }}
            >
              {mark && <span data-vantrel-tab-status={status} aria-hidden="true" className={`h-2 w-2 shrink-0 rounded-full ${mark}`} />}
              <span className="truncate">{title}</span>
              <button
                type="button"
                tabIndex={-1}
                aria-label={closeTabLabel}
                title={closeTabLabel}
                className="rounded p-0.5 opacity-60 hover:bg-neutral-200 hover:opacity-100 dark:hover:bg-neutral-700"
                onClick={(event) => {
                  event.stopPropagation();
                  props.onClose(docId);
                }}
              >
                <X aria-hidden="true" className="h-3.5 w-3.5" />
              </button>
            </div>
          );
        })}
      </div>
      <button
        type="button"
        aria-label={newDocumentLabel}
        title={newDocumentLabel}
        aria-keyshortcuts={props.desktopShortcuts ? 'Meta+N Control+N' : undefined}
        disabled={props.creating}
        className="px-2 text-neutral-500 hover:bg-neutral-100 disabled:opacity-50 dark:hover:bg-neutral-800"
        onClick={props.onCreate}
      >
        <Plus aria-hidden="true" className="h-4 w-4" />
      </button>
      <button
        type="button"
        aria-label={texts.tabActions}
        title={texts.tabActions}
        aria-haspopup="menu"
        className="px-2 text-neutral-500 hover:bg-neutral-100 dark:hover:bg-neutral-800"
        onClick={(event) => openMenuBelow(props.activeDocId, event.currentTarget)}
      >
        <MoreHorizontal aria-hidden="true" className="h-4 w-4" />
      </button>
      {menu && (
        <TabMenuList
          menu={menu}
          props={props}
          newDocumentLabel={newDocumentLabel}
          closeTabLabel={closeTabLabel}
          onDone={() => setMenu(null)}
        />
      )}
    </div>
  );
}

function TabMenuList({
  menu,
  props,
  newDocumentLabel,
  closeTabLabel,
  onDone,
}: {
  menu: TabMenu;
  props: EditorTabBarProps;
  newDocumentLabel: string;
  closeTabLabel: string;
  onDone: () => void;
}) {
  const texts = useI18n().t.editor;
  const list = useRef<HTMLDivElement | null>(null);

  useEffect(() => {
    list.current?.querySelector<HTMLButtonElement>('button:not(:disabled)')?.focus();
    const onPointerDown = (event: Event) => {
      if (!list.current?.contains(event.target as Node)) onDone();
    };
    const onKey = (event: globalThis.KeyboardEvent) => event.key === 'Escape' && onDone();
    document.addEventListener('pointerdown', onPointerDown);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('pointerdown', onPointerDown);
      document.removeEventListener('keydown', onKey);
    };
  }, [onDone]);

  const closeItem = (label: string, which: TabCloseScope) => {
    const ids = tabsToClose(props.tabs, menu.docId, which);
    return { label, disabled: ids.length === 0 || props.closingAll, run: () => (which === 'all' ? props.onCloseAll() : props.onCloseTabs(ids)) };
  };
  const groups = [
    [{ label: newDocumentLabel, disabled: props.creating, run: props.onCreate }],
    [
      closeItem(closeTabLabel, 'current'),
      closeItem(texts.closeOtherTabs, 'others'),
      closeItem(texts.closeTabsLeft, 'left'),
      closeItem(texts.closeTabsRight, 'right'),
    ],
    [closeItem(texts.closeAllTabs, 'all')],
  ];

  return (
    <div
      ref={list}
      role="menu"
      className="fixed z-50 min-w-[12rem] rounded-md border border-neutral-200 bg-white py-1 text-sm shadow-lg dark:border-neutral-700 dark:bg-neutral-900"
      style={{ left: menu.x, top: menu.y }}
    >
      {groups.map((items, index) => (
        <div key={index} role="group" className={index > 0 ? 'border-t border-neutral-200 pt-1 dark:border-neutral-700' : ''}>
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              disabled={item.disabled}
              className="block w-full px-3 py-1.5 text-left hover:bg-neutral-100 disabled:opacity-40 dark:hover:bg-neutral-800"
              onClick={() => {
                onDone();
                item.run();
              }}
            >
              {item.label}
            </button>
          ))}
        </div>
      ))}
    </div>
  );
}
