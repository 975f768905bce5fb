export { isDesktopApp, invoke } from './bridge';
export type { DesktopIpc, InvokeOptions } from './bridge';
export { listen, unlisten } from './events';
export type { DesktopEvent, UnlistenFn } from './events';
export { showMessageDialog } from './dialog';
export type { MessageDialogButtons, MessageDialogKind, MessageDialogOptions } from './dialog';
export * from './menu';
export { registerWindowCloseFlush } from './windowClose';
