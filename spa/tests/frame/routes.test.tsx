import { createMemoryHistory } from '@tanstack/react-router';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { applyHead, planHead, truncateDescription } from '../../src/frame/routes/pageMeta';
import { createAppRouter } from '../../src/frame/routes/router';
import {
  validateEditorSearch,
  validateRepositoriesSearch,
  validateRepositorySearch,
  validateSettingsSearch,
  validateSpaceSearch,
  validateWorkspaceSettingsSearch,
} from '../../src/frame/routes/search';
import { dashboardSection } from '../../src/frame/pages/LegacySettingsRedirect';

describe('route search validation', () => {
  it.each([
    [validateEditorSearch, { create: true }, { create: true }],
    [validateEditorSearch, { create: 1 }, { create: true }],
    [validateEditorSearch, { create: '1' }, { create: true }],
    [validateEditorSearch, { create: 'yes', other: 1 }, {}],
    [validateSettingsSearch, { section: 'storage', platform: 'x' }, { section: 'storage', platform: 'x' }],
    [validateSettingsSearch, { section: 'billing', platform: 'myspace' }, {}],
    [validateSpaceSearch, { tab: 'vux', section: 'skills', install: 'github' }, { tab: 'vux', section: 'skills', install: 'github' }],
    [validateSpaceSearch, { tab: 'agent', section: 'skills', install: 'github' }, { tab: 'agent' }],
    [validateSpaceSearch, { tab: 'vux', section: 'other' }, { tab: 'vux' }],
    [validateWorkspaceSettingsSearch, { workspaceId: 7 }, { workspaceId: 7 }],
    [validateWorkspaceSettingsSearch, { workspaceId: '12' }, { workspaceId: 12 }],
    [validateWorkspaceSettingsSearch, { workspaceId: 0 }, {}],
    [validateWorkspaceSettingsSearch, { workspaceId: 1.5 }, {}],
    [validateWorkspaceSettingsSearch, { workspaceId: '9007199254740993' }, {}],
    [validateRepositoriesSearch, { q: '  notes  ', source: 'system', category: 'writing', vuxInstallable: 'true' }, { q: 'notes', source: 'system', category: 'writing', vuxInstallable: true }],
    [validateRepositoriesSearch, { q: '   ' }, {}],
    [validateRepositoriesSearch, { q: 'あ'.repeat(80) }, { q: 'あ'.repeat(80) }],
    [validateRepositoriesSearch, { q: '😀'.repeat(81) }, {}],
    [validateRepositoriesSearch, { q: 42 }, { q: '42' }],
    [validateRepositoriesSearch, { q: Infinity, source: 'mine', vuxInstallable: 'yes' }, {}],
    [validateRepositorySearch, { q: 'a', file: 'README.md', installVux: true }, { q: 'a', file: 'README.md', installVux: true }],
    [validateRepositorySearch, { file: 'x'.repeat(4097), installVux: 'true' }, {}],
  ])('%o of %j gives %j', (validate, raw, expected) => {
    expect((validate as (raw: Record<string, unknown>) => unknown)(raw)).toEqual(expected);
  });

  it.each([
    ['#history-settings', 'storage'],
    ['#storage', 'storage'],
    ['', 'general'],
    ['#other', 'general'],
  ])('the old dashboard address %j opens the %s settings', (hash, section) => {
    expect(dashboardSection(hash)).toBe(section);
  });
});

describe('route table', () => {
  async function land(address: string) {
    const router = createAppRouter();
    router.update({ ...router.options, history: createMemoryHistory({ initialEntries: [address] }) });
    await router.load();
    return router;
  }

  it('sends the old repository settings to the space settings, replacing the entry', async () => {
    const router = await land('/agent/settings?workspaceId=7&junk=1');
    expect(router.state.location.pathname).toBe('/space/settings');
    expect(router.state.location.search).toEqual({ workspaceId: 7 });
    expect(router.history.length).toBe(1);
  });

  it('sends the old workspace list to the agent tab of the space', async () => {
    const router = await land('/agent/workspaces');
    expect(router.state.location.pathname).toBe('/space');
    expect(router.state.matches.at(-1)?.search).toEqual({ tab: 'agent' });
  });

  it('matches the editor and its document child with the create flag', async () => {
    const router = await land('/editor/abc?create=1');
    expect(router.state.matches.map((match) => match.routeId)).toEqual(['__root__', '/editor', '/editor/$docId']);
    expect(router.state.matches.at(-1)?._strictSearch).toEqual({ create: true });
  });

  it('marks an unknown path as not found inside the root', async () => {
    const router = await land('/no/such/page');
    expect(router.state.matches.map((match) => match.routeId)).toEqual(['__root__']);
    expect(router.state.matches.some((match) => match.status === 'notFound' || match._notFound === true)).toBe(true);
  });
});

describe('page head', () => {
  const t = dictionaries.en;
  const base = { origin: 'https://vantrel.test', lang: null, notFound: false, t, locale: 'en' as const };

  it.each([
    ['/', false, 'Vantrel — Online Markdown Editor'],
    ['/docs', false, 'Docs · Guides and references — Vantrel'],
    ['/changelog', false, 'Changelog — Vantrel'],
    ['/repositories', false, 'Skills/Agent Hub · An open library of agent skills — Vantrel'],
    ['/settings', false, 'Vantrel — Online Markdown Editor'],
    ['/no/such/page', true, 'Page not found — Vantrel'],
  ])('%s (not found: %s) is titled %j', (pathname, notFound, title) => {
    expect(planHead({ ...base, pathname, notFound }).meta?.title).toBe(title);
  });

  it('leaves the title of share and repository pages to them', () => {
    expect(planHead({ ...base, pathname: '/share/tok' }).meta).toBeUndefined();
    expect(planHead({ ...base, pathname: '/repositories/12' }).meta).toBeUndefined();
    expect(planHead({ ...base, pathname: '/repositories/abc' }).meta).toBeDefined();
  });

  it.each([
    ['/docs', 'fr', false, 'https://vantrel.test/docs?lang=fr', true],
    ['/docs', 'de', false, 'https://vantrel.test/docs', true],
    ['/share/tok', 'fr', false, 'https://vantrel.test/share/tok', true],
    ['/settings', 'fr', false, 'https://vantrel.test/settings?lang=fr', false],
    ['/missing', null, true, 'https://vantrel.test/missing', false],
  ])('%s with lang %s: canonical %s, may create %s', (pathname, lang, notFound, href, create) => {
    const plan = planHead({ ...base, pathname, lang, notFound });
    expect([plan.canonicalHref, plan.createCanonical]).toEqual([href, create]);
  });

  it('creates the canonical link only when allowed and updates an existing one', () => {
    document.head.innerHTML = '<meta name="description" content="">';
    applyHead(document, planHead({ ...base, pathname: '/missing', notFound: true }));
    expect(document.head.querySelector('link[rel="canonical"]')).toBeNull();
    expect(document.title).toBe('Page not found — Vantrel');
    applyHead(document, planHead({ ...base, pathname: '/docs', lang: 'fr' }));
    expect(document.head.querySelector('link[rel="canonical"]')?.getAttribute('href')).toBe('https://vantrel.test/docs?lang=fr');
    expect(document.head.querySelector('meta[name="description"]')?.getAttribute('content')).toBe(t.docsCenter.subtitle);
  });

  it.each([
    ['  a \n\t b  ', 'a b'],
    ['x'.repeat(160), 'x'.repeat(160)],
    [`${'x'.repeat(158)} yz`, `${'x'.repeat(158)}…`],
    ['😀'.repeat(161), `${'😀'.repeat(159)}…`],
    [`${'x'.repeat(158)}😀😀😀`, `${'x'.repeat(158)}😀…`],
  ])('truncateDescription(%j)', (text, expected) => {
    expect(truncateDescription(text)).toBe(expected);
  });
});

describe('route search through the mounted router', () => {
  beforeEach(() => vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ user: null }))));
  afterEach(() => vi.unstubAllGlobals());

  async function mount(address: string) {
    const { QueryClient, QueryClientProvider } = await import('@tanstack/react-query');
    const { RouterProvider } = await import('@tanstack/react-router');
    const { act, render } = await import('@testing-library/react');
    const { I18nProvider } = await import('../../src/frame/i18n/I18nProvider');
    const router = createAppRouter();
    const history = createMemoryHistory({ initialEntries: [address] });
    router.update({ ...router.options, history });
    const view = render(
      <I18nProvider>
        <QueryClientProvider client={new QueryClient()}>
          <RouterProvider router={router} />
        </QueryClientProvider>
      </I18nProvider>,
    );
    await act(async () => router.load());
    return { router, history, view };
  }

  it.each([
    ['/editor?create=yes', '/editor', {}],
    ['/editor/abc?create=1&junk=2', '/editor/abc', { create: true }],
    ['/settings?section=billing&platform=x', '/settings', { platform: 'x' }],
    ['/settings?section=storage&utm_source=mail', '/settings', { section: 'storage' }],
    ['/docs?lang=fr&ref=home', '/docs', { lang: 'fr' }],
    ['/docs?lang=de', '/docs', {}],
    ['/repositories?q=%20%20&category=writing&x=1', '/repositories', { category: 'writing' }],
  ])('%s gives every route exactly its validated search', async (address, pathname, search) => {
    const { router, history, view } = await mount(address);
    expect(router.state.location.pathname).toBe(pathname);
    for (const match of router.state.matches) expect(match.search).toEqual(search);
    expect(router.state.location.search).toEqual(search);
    expect(history.length).toBe(1);
    view.unmount();
  });

  it('keeps the hash when it drops parameters', async () => {
    const { router, view } = await mount('/settings?junk=1#history-settings');
    expect(router.state.location.hash).toBe('history-settings');
    expect(router.state.location.search).toEqual({});
    view.unmount();
  });
});
