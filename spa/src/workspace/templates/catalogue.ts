import type { Locale } from '../../frame/i18n/locales';

export const TEMPLATE_CATEGORIES = ['everyday', 'management', 'writing', 'product', 'technical'] as const;
export type TemplateCategory = (typeof TEMPLATE_CATEGORIES)[number];

export const TEMPLATE_IDS = [
  'meeting-notes',
  'daily-note',
  'weekly-review',
  'todo-list',
  'table',
  'daily-report',
  'weekly-report',
  'okr',
  'kpi',
  'article-outline',
  'research-paper',
  'project-readme',
  'product-requirements',
  'decision-record',
  'technical-design',
] as const;
export type TemplateId = (typeof TEMPLATE_IDS)[number];

export interface DocumentTemplate {
  id: TemplateId;
  category: TemplateCategory;
  /** The new document's title per interface language; "{date}" stands for the creation date. */
  titles: Record<Locale, string>;
}

const entry = (id: TemplateId, category: TemplateCategory, en: string, zh: string, fr: string, ja: string): DocumentTemplate => ({
  id,
  category,
  titles: { en, zh, fr, ja },
});

/** Every starter document, in the order the template dialog lists them. */
export const DOCUMENT_TEMPLATES: readonly DocumentTemplate[] = [
  entry('meeting-notes', 'everyday', 'Meeting Notes · {date}', '会议纪要 · {date}', 'Compte rendu · {date}', '会議メモ · {date}'),
  entry('daily-note', 'everyday', 'Daily Note · {date}', '每日记录 · {date}', 'Note quotidienne · {date}', 'デイリーノート · {date}'),
  entry('weekly-review', 'everyday', 'Weekly Plan & Review · {date}', '周计划与复盘 · {date}', 'Plan et bilan hebdomadaire · {date}', '週間計画と振り返り · {date}'),
  entry('todo-list', 'everyday', 'To-do List · {date}', '待办清单 · {date}', 'Liste de tâches · {date}', 'ToDo リスト · {date}'),
  entry('table', 'everyday', 'General Table · {date}', '通用表格 · {date}', 'Tableau générique · {date}', '汎用テーブル · {date}'),
  entry('daily-report', 'management', 'Daily Work Report · {date}', '工作日报 · {date}', 'Rapport quotidien · {date}', '業務日報 · {date}'),
  entry('weekly-report', 'management', 'Weekly Work Report · {date}', '工作周报 · {date}', 'Rapport hebdomadaire · {date}', '業務週報 · {date}'),
  entry('okr', 'management', 'OKR Planning & Review · {date}', 'OKR 规划与复盘 · {date}', 'Planification et bilan OKR · {date}', 'OKR 計画と振り返り · {date}'),
  entry('kpi', 'management', 'KPI Dashboard · {date}', 'KPI 指标看板 · {date}', 'Tableau de bord KPI · {date}', 'KPI ダッシュボード · {date}'),
  entry('article-outline', 'writing', 'Article Brief · {date}', '文章策划 · {date}', 'Plan d’article · {date}', '記事企画 · {date}'),
  entry('research-paper', 'writing', 'Research Paper Notes · {date}', '论文阅读笔记 · {date}', 'Notes de lecture scientifique · {date}', '論文読書ノート · {date}'),
  entry('project-readme', 'product', 'Project README', '项目 README', 'README du projet', 'プロジェクト README'),
  entry('product-requirements', 'product', 'Product Requirements · {date}', '产品需求文档 · {date}', 'Exigences produit · {date}', '製品要件 · {date}'),
  entry('decision-record', 'technical', 'Decision Record · {date}', '决策记录 · {date}', 'Registre de décision · {date}', '意思決定記録 · {date}'),
  entry('technical-design', 'technical', 'Technical Design · {date}', '技术方案 · {date}', 'Conception technique · {date}', '技術設計 · {date}'),
];

/** The catalogue entry of a template id; any other id is an error. */
export function getDocumentTemplate(id: string): DocumentTemplate {
  const template = DOCUMENT_TEMPLATES.find((candidate) => candidate.id === id);
  if (!template) throw new Error(`Unknown document template: ${id}`);
  return template;
}
