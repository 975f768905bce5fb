import { createRootRoute, createRoute, redirect, type AsyncRouteComponent } from '@tanstack/react-router';
import { isDesktopApp } from '../desktop/bridge';
import { AppLayout } from '../layout/AppLayout';
import { LandingPage } from '../pages/LandingPage';
import { NotFoundPage } from '../pages/NotFoundPage';
import { routeComponents as pages } from './routeComponents';
import {
  emptySearch,
  validateEditorSearch,
  validateRepositoriesSearch,
  validateRepositorySearch,
  validateSettingsSearch,
  validateSpaceSearch,
  validateWorkspaceRepositorySearch,
  validateWorkspaceSettingsSearch,
} from './search';
import { exactSearch } from './exactSearch';

// The root accepts no parameter of its own, so each route keeps only the ones it lists.
export const rootRoute = createRootRoute({ component: AppLayout, notFoundComponent: NotFoundPage, validateSearch: emptySearch });

// The landing page ships in the main module; the desktop home loads on demand.
const HomePage = Object.assign(() => (isDesktopApp() ? <pages.DesktopHomePage /> : <LandingPage />), {
  preload: () => (isDesktopApp() ? (pages.DesktopHomePage.preload?.() ?? Promise.resolve()) : Promise.resolve()),
}) as AsyncRouteComponent<object>;

function page(path: string, component: AsyncRouteComponent<object>) {
  return createRoute({ getParentRoute: () => rootRoute, path, component, ...exactSearch(emptySearch) });
}

const editorRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: '/editor',
  component: pages.EditorPage,
  ...exactSearch(validateEditorSearch),
});
const editorDocumentRoute = createRoute({ getParentRoute: () => editorRoute, path: '$docId' });

const repositoriesRoute = createRoute({
  getParentRoute: () => rootRoute,
  path: '/repositories',
  component: pages.AgentPublicRepositoriesPage,
  ...exactSearch(validateRepositoriesSearch),
});

export const routeTree = rootRoute.addChildren([
  page('/', HomePage),
  page('/docs', pages.DocsPage),
  page('/docs/mcp', pages.MCPGuidePage),
  page('/docs/version-history', pages.VersionHistoryGuidePage),
  page('/docs/ai-optimization', pages.AIOptimizationGuidePage),
  page('/docs/ai-optimization/case', pages.AIOptimizationCasePage),
  page('/docs/wechat-official-account', pages.WechatOfficialAccountGuidePage),
  page('/changelog', pages.ChangelogPage),
  editorRoute.addChildren([editorDocumentRoute]),
  page('/login', pages.LoginRoute),
  page('/register', pages.RegisterRoute),
  page('/desktop/authorize', pages.DesktopAuthorizePage),
  createRoute({ getParentRoute: () => rootRoute, path: '/settings', component: pages.SettingsPage, ...exactSearch(validateSettingsSearch) }),
  page('/dashboard', pages.DashboardPage),
  page('/ai-settings', pages.AISettingsPage),
  createRoute({ getParentRoute: () => rootRoute, path: '/space', component: pages.SpacePage, ...exactSearch(validateSpaceSearch) }),
  createRoute({
    getParentRoute: () => rootRoute,
    path: '/space/settings',
    component: pages.AgentWorkspaceSettingsPage,
    ...exactSearch(validateWorkspaceSettingsSearch),
  }),
  createRoute({
    getParentRoute: () => rootRoute,
    path: '/agent/settings',
    validateSearch: validateWorkspaceSettingsSearch,
    // Only the validated parameters travel: the router keeps unknown ones in `search`.
    beforeLoad: ({ search }) => {
      throw redirect({ to: '/space/settings', search: validateWorkspaceSettingsSearch(search), replace: true });
    },
  }),
  createRoute({
    getParentRoute: () => rootRoute,
    path: '/agent/workspaces',
    validateSearch: emptySearch,
    beforeLoad: () => {
      throw redirect({ to: '/space', search: { tab: 'agent' } });
    },
  }),
  createRoute({
    getParentRoute: () => rootRoute,
    path: '/agent/workspaces/$workspaceId',
    component: pages.AgentWorkspaceRepositoryPage,
    ...exactSearch(validateWorkspaceRepositorySearch),
  }),
  repositoriesRoute,
  createRoute({
    getParentRoute: () => rootRoute,
    path: '/repositories/$repositoryId',
    component: pages.AgentPublicRepositoryPage,
    ...exactSearch(validateRepositorySearch),
  }),
  page('/mcp/activity', pages.MCPActivityPage),
  page('/documents', pages.DocumentsPage),
  page('/trash', pages.TrashPage),
  page('/admin', pages.AdminPage),
  page('/share/$token', pages.SharePage),
  page('/privacy', pages.PrivacyPage),
  page('/terms', pages.TermsPage),
  page('/cookies', pages.CookiesPage),
]);
