import type { Dictionary } from '../i18n/dictionaries';
import { isSupportedLocale, type Locale } from '../i18n/locales';

export const STATIC_PAGE_PATHS = {
  home: '/',
  docs: '/docs',
  mcpGuide: '/docs/mcp',
  versionGuide: '/docs/version-history',
  aiGuide: '/docs/ai-optimization',
  aiCase: '/docs/ai-optimization/case',
  wechatGuide: '/docs/wechat-official-account',
  changelog: '/changelog',
  privacy: '/privacy',
  terms: '/terms',
  cookies: '/cookies',
  repositories: '/repositories',
} as const;

export type StaticPageId = keyof typeof STATIC_PAGE_PATHS;

export const PAGE_TAGLINES: Record<Locale, string> = {
  en: 'Online Markdown Editor',
  zh: '在线 Markdown 编辑器',
  fr: 'Éditeur Markdown en ligne',
  ja: 'オンライン Markdown エディタ',
};

export interface PageMeta {
  title: string;
  description: string;
}

/** Collapses white space and cuts to at most `max` characters, ending in an ellipsis when cut. */
export function truncateDescription(text: string, max = 160): string {
  const flat = text.replace(/\s+/g, ' ').trim();
  // Counted and cut in code points, so that no surrogate pair is split.
  const points = Array.from(flat);
  if (points.length <= max) return flat;
  return `${points.slice(0, max - 1).join('').trimEnd()}…`;
}

function labelled(label: string, section: string | null, description: string): PageMeta {
  const title = `${section ? `${label} · ${section}` : label} — Vantrel`;
  return { title, description: truncateDescription(description) };
}

export function getPageMeta(id: StaticPageId, t: Dictionary, locale: Locale): PageMeta {
  switch (id) {
    case 'home':
      return { title: `Vantrel — ${PAGE_TAGLINES[locale]}`, description: truncateDescription(t.home.subtitle) };
    case 'docs':
      return labelled(t.footer.docsCenter, t.docsCenter.title, t.docsCenter.subtitle);
    case 'mcpGuide':
      return labelled(t.footer.mcpGuide, t.mcpGuide.title, t.mcpGuide.subtitle);
    case 'versionGuide':
      return labelled(t.footer.versionHistoryGuide, t.versionGuide.title, t.versionGuide.subtitle);
    case 'aiGuide':
      return labelled(t.footer.aiGuide, t.aiGuide.title, t.aiGuide.subtitle);
    case 'aiCase':
      return labelled(t.aiGuide.caseOriginalTitle, null, t.aiGuide.caseOriginalDescription);
    case 'wechatGuide':
      return labelled(t.wechatGuide.eyebrow, t.wechatGuide.title, t.wechatGuide.subtitle);
    case 'changelog':
      return labelled(t.changelog.title, null, t.changelog.subtitle);
    case 'privacy':
    case 'terms':
    case 'cookies':
      return labelled(t.legal[id].title, null, t.legal[id].summary);
    case 'repositories':
      return labelled(t.agentWorkspace.publicRepositories, t.agentWorkspace.hubEyebrow, t.agentWorkspace.hubIntro);
  }
}

export function notFoundPageTitle(t: Dictionary): string {
  return `${t.notFound.title} — Vantrel`;
}

export function publicRepositoriesPageTitle(repositoryName: string, t: Dictionary): string {
  return `${repositoryName} — ${t.agentWorkspace.publicRepositories} — Vantrel`;
}

export function staticPageIdOf(pathname: string): StaticPageId | undefined {
  return (Object.keys(STATIC_PAGE_PATHS) as StaticPageId[]).find((id) => STATIC_PAGE_PATHS[id] === pathname);
}

/** Pages that set their own title and description from what they load. */
export function isDynamicPage(pathname: string, notFound: boolean): boolean {
  return !notFound && (/^\/share\/[^/]+$/.test(pathname) || /^\/repositories\/\d+$/.test(pathname));
}

export interface HeadInput {
  origin: string;
  pathname: string;
  /** The address's `lang` query parameter as written. */
  lang: string | null;
  notFound: boolean;
  t: Dictionary;
  locale: Locale;
}

export interface HeadPlan {
  /** Absent: leave title and description to the page. */
  meta?: PageMeta;
  canonicalHref: string;
  /** Whether a missing canonical link may be created. */
  createCanonical: boolean;
}

export function planHead({ origin, pathname, lang, notFound, t, locale }: HeadInput): HeadPlan {
  const dynamic = isDynamicPage(pathname, notFound);
  const staticId = staticPageIdOf(pathname);
  let meta: PageMeta | undefined;
  if (!dynamic) {
    const computed = getPageMeta(staticId ?? 'home', t, locale);
    const title = notFound ? notFoundPageTitle(t) : computed.title;
    meta = { title, description: computed.description };
  }
  const query = isSupportedLocale(lang) && !dynamic ? `?lang=${lang}` : '';
  return {
    meta,
    canonicalHref: `${origin}${pathname}${query}`,
    createCanonical: !notFound && (dynamic || staticId !== undefined),
  };
}

/** Applies a plan to the document head. */
export function applyHead(doc: Document, plan: HeadPlan): void {
  if (plan.meta) {
    doc.title = plan.meta.title;
    doc.querySelector('meta[name="description"]')?.setAttribute('content', plan.meta.description);
  }
  let canonical = doc.head.querySelector<HTMLLinkElement>('link[rel="canonical"]');
  if (!canonical && plan.createCanonical) {
    canonical = doc.createElement('link');
    canonical.rel = 'canonical';
    doc.head.appendChild(canonical);
  }
  canonical?.setAttribute('href', plan.canonicalHref);
}
