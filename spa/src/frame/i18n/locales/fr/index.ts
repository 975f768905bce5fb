import type { Dictionary } from '../en';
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

const fr: Dictionary = {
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
};

export default fr;
