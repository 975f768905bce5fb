// What the sync status needs of the engine and the store, loaded on first use
// so that a browser never downloads them.
export {
  desktopCheckRemoteUpdates,
  desktopInitializeSync,
  desktopSyncSummary,
  syncDesktopNow,
} from './engine';
export { desktopListConflicts, onDesktopConflictSettled, resolveDesktopConflict } from './conflicts';
