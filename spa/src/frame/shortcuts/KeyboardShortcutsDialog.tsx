import { X } from 'lucide-react';
import { Fragment, useEffect, useId, useMemo, useRef } from 'react';
import { isDesktopApp } from '../desktop/bridge';
import { useI18n } from '../i18n/I18nProvider';
import { useDialogFocus } from '../ui/useDialogFocus';
import { useOpenModalRegistration } from '../ui/useOpenModalRegistration';
import { currentShortcutPlatform } from './globalShortcuts';
import { shortcutHelpSections } from './shortcutHelp';

/** The list of every shortcut; Escape, the close button or the backdrop close it. */
export function KeyboardShortcutsDialog({ onClose }: { onClose: () => void }) {
  const { t } = useI18n();
  const texts = t.keyboardShortcuts;
  const titleId = useId();
  const descriptionId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  const close = useRef<HTMLButtonElement>(null);
  useOpenModalRegistration(true);
  useDialogFocus(true, dialog, close);
  const sections = useMemo(() => shortcutHelpSections(currentShortcutPlatform(), isDesktopApp()), []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || event.defaultPrevented) return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onClose]);

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center bg-black/45 p-4" onClick={onClose}>
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={descriptionId}
        tabIndex={-1}
        className="max-h-[85vh] w-full max-w-lg overflow-y-auto rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] p-6 text-[var(--ink-black)] shadow-2xl"
        onClick={(event) => event.stopPropagation()}
      >
        <div className="flex items-start justify-between gap-4">
          <div>
            <h2 id={titleId} className="text-lg font-semibold">
              {texts.title}
            </h2>
            <p id={descriptionId} className="mt-1 text-sm text-[var(--ink-mid)]">
              {texts.description}
            </p>
          </div>
          <button ref={close} type="button" aria-label={texts.close} onClick={onClose} className="rounded-md p-1 hover:bg-[var(--ink-wash-strong)]">
            <X aria-hidden="true" className="h-4 w-4" />
          </button>
        </div>
        {sections.map(({ section, rows }) => (
          <section key={section} className="mt-5" data-section={section}>
            <h3 className="text-xs font-semibold tracking-widest text-[var(--ink-faint)] uppercase">{texts.sections[section]}</h3>
            {section === 'panels' && <p className="mt-1 text-xs text-[var(--ink-mid)]">{texts.panelHint}</p>}
            <dl className="mt-2 divide-y divide-[var(--ink-line)]">
              {rows.map((row) => (
                <div key={row.action} className="flex items-center justify-between gap-4 py-1.5 text-sm">
                  <dt>{texts.actions[row.action]}</dt>
                  <dd className="flex flex-wrap items-center justify-end gap-1">
                    {row.combos.map((combo, index) => (
                      <Fragment key={combo.join('+')}>
                        {index > 0 && <span className="text-xs text-[var(--ink-mid)]">{texts.or}</span>}
                        <span className="inline-flex gap-0.5">
                          {combo.map((key) => (
                            <kbd key={key} className="rounded border border-[var(--ink-line)] px-1.5 py-0.5 font-mono text-xs">
                              {key}
                            </kbd>
                          ))}
                        </span>
                      </Fragment>
                    ))}
                  </dd>
                </div>
              ))}
            </dl>
          </section>
        ))}
      </div>
    </div>
  );
}
