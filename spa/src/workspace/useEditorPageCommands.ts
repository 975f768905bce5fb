import { useEffect, useRef } from 'react';
import { isDesktopApp } from '../frame/desktop/bridge';
import type { DesktopMenuAction } from '../frame/desktop/menu';
import {
  currentShortcutPlatform,
  cycleTab,
  isDocumentShortcut,
  isEditableTarget,
  isFormFieldTarget,
  isPanelToggleShortcut,
  matchGlobalShortcut,
  selectTabNumber,
  tabAtShortcutIndex,
  type GlobalShortcutAction,
} from '../frame/shortcuts/globalShortcuts';
import { hasOpenModal } from '../frame/ui/modals';
import { useDesktopMenuAction } from '../frame/ui/useDesktopMenuAction';
import type { EditorTabsState } from './tabState';

export interface EditorPageCommands {
  tabs: () => EditorTabsState;
  flushActive: () => void;
  rememberSelection: () => void;
  openTab: (docId: string) => void;
  closeActive: () => void;
  newDocument: () => void;
  toggleDocumentsPanel: () => void;
  toggleOutlinePanel: () => void;
}

/** Cmd+S or Ctrl+S alone: one of the two modifiers, no Alt or Shift, typed once. */
export function isSaveKey(event: KeyboardEvent): boolean {
  return (
    event.key.toLowerCase() === 's' &&
    event.metaKey !== event.ctrlKey &&
    !event.altKey &&
    !event.shiftKey &&
    !event.isComposing &&
    !event.repeat
  );
}

/** The editor page's keys (save everywhere; tabs and panels in the shell) and its native-menu actions. */
export function useEditorPageCommands(commands: EditorPageCommands): void {
  const latest = useRef(commands);
  latest.current = commands;

  const cycle = (direction: 1 | -1) => {
    const { openTabs, activeDocId } = latest.current.tabs();
    const next = cycleTab(openTabs, activeDocId, direction);
    if (next) latest.current.openTab(next);
  };

  const run = (action: GlobalShortcutAction) => {
    const current = latest.current;
    if (action === 'next-tab' || action === 'previous-tab') {
      current.rememberSelection();
      cycle(action === 'next-tab' ? 1 : -1);
      return;
    }
    const number = selectTabNumber(action);
    if (number !== null) {
      current.rememberSelection();
      const docId = tabAtShortcutIndex(current.tabs().openTabs, number);
      if (docId) current.openTab(docId);
      return;
    }
    if (action === 'close-tab') current.closeActive();
    else if (action === 'new-document') current.newDocument();
    else if (action === 'toggle-documents-panel') current.toggleDocumentsPanel();
    else if (action === 'toggle-outline-panel') current.toggleOutlinePanel();
  };

  useEffect(() => {
    const desktop = isDesktopApp();
    const platform = currentShortcutPlatform();
    const onKeyDown = (event: KeyboardEvent) => {
      if (isSaveKey(event)) {
        event.preventDefault();
        if (!hasOpenModal()) latest.current.flushActive();
        return;
      }
      if (!desktop) return;
      const action = matchGlobalShortcut(event, platform);
      if (!action) return;
      if (hasOpenModal()) {
        event.preventDefault();
        return;
      }
      // The editor keeps Cmd+B for bold, text fields keep their keys.
      if (isPanelToggleShortcut(action, isEditableTarget(event.target))) return;
      event.preventDefault();
      if (isDocumentShortcut(action, isFormFieldTarget(event.target))) return;
      run(action);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
    // `run` reads everything through `latest`.
  }, []);

  useDesktopMenuAction((action: DesktopMenuAction) => {
    const current = latest.current;
    switch (action) {
      case 'new-document':
        current.newDocument();
        break;
      case 'save-document':
        current.flushActive();
        break;
      case 'close-document':
        current.closeActive();
        break;
      case 'previous-document':
        cycle(-1);
        break;
      case 'next-document':
        cycle(1);
        break;
      case 'toggle-documents-panel':
        current.toggleDocumentsPanel();
        break;
      case 'toggle-outline-panel':
        current.toggleOutlinePanel();
        break;
      default:
        break;
    }
  });
}
