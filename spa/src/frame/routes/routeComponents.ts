import { lazyRouteComponent } from '@tanstack/react-router';

// Every route component loads on demand, as its own module with a preload.
// An area that builds a page points its entry here at its own module.

const comingSoon = () => lazyRouteComponent(() => import('../pages/ComingSoonPage'), 'ComingSoonPage');

export const routeComponents = {
  DesktopHomePage: lazyRouteComponent(() => import('../../library/pages/DesktopHomePage'), 'DesktopHomePage'),
  DocsPage: comingSoon(),
  MCPGuidePage: comingSoon(),
  VersionHistoryGuidePage: comingSoon(),
  AIOptimizationGuidePage: comingSoon(),
  AIOptimizationCasePage: comingSoon(),
  WechatOfficialAccountGuidePage: comingSoon(),
  ChangelogPage: comingSoon(),
  EditorPage: lazyRouteComponent(() => import('../../workspace/EditorPage'), 'EditorPage'),
  LoginRoute: lazyRouteComponent(() => import('../../accounts/pages/LoginPage'), 'LoginRoute'),
  RegisterRoute: lazyRouteComponent(() => import('../../accounts/pages/LoginPage'), 'RegisterRoute'),
  DesktopAuthorizePage: comingSoon(),
  SettingsPage: comingSoon(),
  DashboardPage: lazyRouteComponent(() => import('../pages/LegacySettingsRedirect'), 'DashboardPage'),
  AISettingsPage: lazyRouteComponent(() => import('../pages/LegacySettingsRedirect'), 'AISettingsPage'),
  SpacePage: comingSoon(),
  AgentWorkspaceSettingsPage: comingSoon(),
  AgentWorkspaceRepositoryPage: comingSoon(),
  AgentPublicRepositoriesPage: comingSoon(),
  AgentPublicRepositoryPage: comingSoon(),
  MCPActivityPage: comingSoon(),
  DocumentsPage: lazyRouteComponent(() => import('../../library/pages/DocumentsPage'), 'DocumentsPage'),
  TrashPage: lazyRouteComponent(() => import('../../library/pages/TrashPage'), 'TrashPage'),
  AdminPage: comingSoon(),
  SharePage: comingSoon(),
  PrivacyPage: comingSoon(),
  TermsPage: comingSoon(),
  CookiesPage: comingSoon(),
};
