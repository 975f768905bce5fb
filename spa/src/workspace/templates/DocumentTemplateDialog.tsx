import {
  BookOpen,
  CalendarCheck,
  CalendarDays,
  ClipboardList,
  FilePlus2,
  FileText,
  Gauge,
  GitBranch,
  ListChecks,
  NotebookPen,
  PenLine,
  Scale,
  Table2,
  Target,
  Users,
  Workflow,
  X,
  type LucideIcon,
} from 'lucide-react';
import { useEffect, useId, useRef } from 'react';
import { useI18n } from '../../frame/i18n/I18nProvider';
import { useBodyScrollLock } from '../../frame/ui/useBodyScrollLock';
import { useDialogFocus } from '../../frame/ui/useDialogFocus';
import { useOpenModalRegistration } from '../../frame/ui/useOpenModalRegistration';
import { EditorWarmup } from './EditorWarmup';
import { DOCUMENT_TEMPLATES, TEMPLATE_CATEGORIES, type TemplateId } from './catalogue';

const TEMPLATE_ICONS: Record<TemplateId, LucideIcon> = {
  'meeting-notes': Users,
  'daily-note': NotebookPen,
  'weekly-review': CalendarDays,
  'todo-list': ListChecks,
  table: Table2,
  'daily-report': ClipboardList,
  'weekly-report': CalendarCheck,
  okr: Target,
  kpi: Gauge,
  'article-outline': PenLine,
  'research-paper': BookOpen,
  'project-readme': FileText,
  'product-requirements': Workflow,
  'decision-record': Scale,
  'technical-design': GitBranch,
};

export interface DocumentTemplateDialogProps {
  creating: boolean;
  /** The theme the new document will be given, where the caller sets one. */
  theme?: string;
  createFailed: boolean;
  /** A template id, or null for a blank document. */
  onCreate: (templateId: TemplateId | null) => void;
  onClose: () => void;
}

/** Chooses how a new document starts: blank or from a template. The caller creates it. */
export function DocumentTemplateDialog({ creating, theme, createFailed, onCreate, onClose }: DocumentTemplateDialogProps) {
  const { t } = useI18n();
  const texts = t.documentTemplates;
  const titleId = useId();
  const dialog = useRef<HTMLDivElement>(null);
  const closeButton = useRef<HTMLButtonElement>(null);
  useOpenModalRegistration(true);
  useBodyScrollLock(true);
  useDialogFocus(true, dialog, closeButton);

  const latest = useRef({ creating, onClose });
  latest.current = { creating, onClose };
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== 'Escape' || latest.current.creating) return;
      event.preventDefault();
      latest.current.onClose();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, []);

  const card =
    'flex w-full items-start gap-3 rounded-lg border border-[var(--ink-line)] bg-[var(--ink-paper)] p-3 text-left transition hover:border-[var(--cinnabar)] disabled:cursor-not-allowed disabled:opacity-60';

  return (
    <div className="fixed inset-0 z-50 flex items-center justify-center p-4">
      <button
        type="button"
        aria-label={texts.close}
        disabled={creating}
        className="absolute inset-0 h-full w-full cursor-default bg-black/45"
        onClick={onClose}
        tabIndex={-1}
      />
      <div
        ref={dialog}
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        aria-busy={creating}
        className="relative flex max-h-[90vh] w-full max-w-3xl flex-col overflow-hidden rounded-xl border border-[var(--ink-line)] bg-[var(--ink-paper-soft)] text-[var(--ink-black)] shadow-2xl"
      >
        <div className="flex items-start justify-between gap-4 border-b border-[var(--ink-line)] p-5">
          <div>
            <p className="text-xs font-medium uppercase tracking-wide text-[var(--cinnabar)]">{texts.eyebrow}</p>
            <h2 id={titleId} className="mt-1 text-xl font-semibold">
              {texts.title}
            </h2>
            <p className="mt-1 text-sm text-[var(--ink-mid)]">{texts.subtitle}</p>
          </div>
          <button
            ref={closeButton}
            type="button"
            aria-label={texts.close}
            disabled={creating}
            className="rounded-md p-1.5 hover:bg-[var(--ink-wash-strong)] disabled:opacity-50"
            onClick={onClose}
          >
            <X aria-hidden="true" className="h-5 w-5" />
          </button>
        </div>
        <div className="overflow-y-auto p-5">
          <button type="button" className={card} disabled={creating} onClick={() => onCreate(null)}>
            <FilePlus2 aria-hidden="true" className="mt-0.5 h-5 w-5 shrink-0 text-[var(--cinnabar)]" />
            <span>
              <span className="block font-medium">{texts.blankTitle}</span>
              <span className="block text-sm text-[var(--ink-mid)]">{texts.blankDescription}</span>
            </span>
          </button>
          {TEMPLATE_CATEGORIES.map((category) => (
            <section key={category} className="mt-5">
              <h3 className="mb-2 text-sm font-semibold text-[var(--ink-strong)]">{texts.categories[category]}</h3>
              <div className="grid gap-2 sm:grid-cols-2">
                {DOCUMENT_TEMPLATES.filter((template) => template.category === category).map((template) => {
                  const Icon = TEMPLATE_ICONS[template.id];
                  const { name, description } = texts.templates[template.id];
                  return (
                    <button key={template.id} type="button" className={card} disabled={creating} onClick={() => onCreate(template.id)}>
                      <Icon aria-hidden="true" className="mt-0.5 h-5 w-5 shrink-0 text-[var(--ink-mid)]" />
                      <span>
                        <span className="block font-medium">{name}</span>
                        <span className="block text-sm text-[var(--ink-mid)]">{description}</span>
                      </span>
                    </button>
                  );
                })}
              </div>
            </section>
          ))}
          <p className="mt-5 text-xs text-[var(--ink-faint)]">{texts.sourceNote}</p>
          {createFailed ? (
            <p role="alert" className="mt-2 text-sm text-[var(--cinnabar)]">
              {texts.createFailed}
            </p>
          ) : null}
        </div>
      </div>
      <EditorWarmup theme={theme} paused={creating} />
    </div>
  );
}
