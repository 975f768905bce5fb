export { applyColorTheme, COLOR_THEME_STORAGE_KEY, readColorTheme, showColorTheme } from './colorTheme';
export type { ColorTheme } from './colorTheme';
export { confirmAction } from './confirmAction';
export type { ConfirmImplementations } from './confirmAction';
export {
  prepareDesktopLogout,
  prepareDesktopSync,
  registerDesktopLogoutPreparation,
  registerDesktopSyncPreparation,
} from './desktopPreparation';
export type { Preparation } from './desktopPreparation';
export { formatBytes } from './formatBytes';
export { hasOpenModal, isOnlyOpenModal, registerOpenModal } from './modals';
export { StorageQuotaDialog } from './StorageQuotaDialog';
export { acceptedMenuAction, DESKTOP_MENU_ACTION_EVENT, useDesktopMenuAction } from './useDesktopMenuAction';
export { useOpenModalRegistration } from './useOpenModalRegistration';
export * from './components';
