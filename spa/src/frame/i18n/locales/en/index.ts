// Each section lives in its own file; an area adds its section by importing it
// here and in the three other locales' index files.
import agentWorkspace from './agentWorkspace';
import aiGuide from './aiGuide';
import changelog from './changelog';
import common from './common';
import desktopAuth from './desktopAuth';
import desktopLocalMode from './desktopLocalMode';
import desktopSync from './desktopSync';
import docsCenter from './docsCenter';
import editor from './editor';
import errors from './errors';
import exportTexts from './export';
import footer from './footer';
import home from './home';
import legal from './legal';
import mcpGuide from './mcpGuide';
import notFound from './notFound';
import storage from './storage';
import versionGuide from './versionGuide';
import wechatGuide from './wechatGuide';
import transfer from './transfer';
import dashboard from './dashboard';
import desktopHome from './desktopHome';
import documentsPage from './documentsPage';
import documentTemplates from './documentTemplates';
import nav from './nav';
import trashPage from './trashPage';
import keyboardShortcuts from './keyboardShortcuts';
import desktopUpdate from './desktopUpdate';
import feedback from './feedback';
import settingsPage from './settingsPage';
import auth from './auth';
import search from './search';

const en = {
  agentWorkspace,
  aiGuide,
  changelog,
  common,
  desktopAuth,
  desktopLocalMode,
  desktopSync,
  docsCenter,
  editor,
  errors,
  export: exportTexts,
  footer,
  home,
  legal,
  mcpGuide,
  notFound,
  storage,
  versionGuide,
  wechatGuide,
  transfer,
  dashboard,
  desktopHome,
  documentsPage,
  documentTemplates,
  nav,
  trashPage,
  keyboardShortcuts,
  desktopUpdate,
  feedback,
  settingsPage,
  auth,
  search,
};

export type Dictionary = typeof en;
export default en;
