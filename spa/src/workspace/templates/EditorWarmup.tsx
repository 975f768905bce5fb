import { useEffect, useState, type ComponentType } from 'react';
import { NEW_DESKTOP_DOCUMENT_THEME } from '../../editor/themes/newDocumentTheme';
import { isDesktopApp } from '../../frame/desktop/bridge';

type WarmupEditorComponent = ComponentType<{ theme: string; onLaidOut: () => void }>;

const HIDDEN = {
  position: 'fixed',
  left: '-10000px',
  top: 0,
  width: '48rem',
  height: '40rem',
  visibility: 'hidden',
  pointerEvents: 'none',
  contain: 'strict',
} as const;

/** Set once a sample editor has been laid out in this page, or an editor was already there. */
let warmed = false;

export interface EditorWarmupProps {
  /** The theme the new document will have; unset, the one a new document gets by default. */
  theme?: string;
  /** While a document is being made, the warm-up stops, or does not start. */
  paused: boolean;
}

/**
 * The first editor of a page pays for running its code, reading Markdown and
 * resolving the fonts of its theme for the first time. While the template
 * dialog is open, a hidden sample editor does that work once, a moment after
 * the dialog shows, so that the new document's editor finds it done; it is
 * removed as soon as it has been laid out.
 */
export function EditorWarmup({ theme, paused }: EditorWarmupProps) {
  const [done, setDone] = useState(warmed);
  const [loaded, setLoaded] = useState<{ WarmupEditor: WarmupEditorComponent } | null>(null);
  useEffect(() => {
    if (done || paused || loaded) return;
    if (document.querySelector('[data-vantrel-editor-instance]')) {
      warmed = true;
      setDone(true);
      return;
    }
    // After the dialog's own first frame, so that it shows no later.
    let current = true;
    const frame = requestAnimationFrame(() => {
      import('./WarmupEditor').then(
        (module) => current && setLoaded({ WarmupEditor: module.WarmupEditor }),
        () => undefined,
      );
    });
    return () => {
      current = false;
      cancelAnimationFrame(frame);
    };
  }, [done, paused, loaded]);
  if (done || paused || !loaded) return null;
  const finish = () => {
    warmed = true;
    setDone(true);
  };
  return (
    <div aria-hidden="true" inert style={HIDDEN}>
      <loaded.WarmupEditor theme={theme ?? (isDesktopApp() ? NEW_DESKTOP_DOCUMENT_THEME : '')} onLaidOut={finish} />
    </div>
  );
}
