// The offline store: every library operation the REST client routes here in
// the shell, answering with the service's shapes and error codes.
export {
  desktopAcceptDocumentShare,
  desktopCreateDocument,
  desktopGetDocument,
  desktopMoveDocument,
  desktopPermanentlyDeleteDocument,
  desktopReorderDocuments,
  desktopTrashDocument,
  desktopUpdateDocument,
} from './documents';
export {
  desktopListDocuments,
  desktopListLocalTrashedDocuments,
  desktopRestoreLocalTrashedDocument,
  desktopSearchDocuments,
} from './documentQueries';
export {
  desktopCreateFolder,
  desktopDeleteEmptyOrganizerFolder,
  desktopDeleteFolder,
  desktopListFolders,
  desktopMoveFolder,
  desktopRenameFolder,
} from './folders';
export { desktopDeleteMany, desktopMoveMany, desktopUnsyncedTrashLoss } from './tree';
export { desktopGetEditorTabs, desktopPutEditorTabs } from './editorTabs';
export { desktopReadParsedBody, desktopWriteParsedBody } from './parsedBodies';
export { isDesktopLocalModeSelected } from '../localMode/localMode';
export type * from './types';
export {
  desktopImageSyncError,
  desktopReleaseUnusedImages,
  desktopResolveImageSource,
  desktopStoreLocalImage,
} from '../images/localImageStore';
export { desktopListConflicts, desktopReadConflict, resolveDesktopConflict, type ConflictChoice, type ConflictEntry } from '../sync/conflicts';
export {
  desktopAcceptRemoteDocumentMutation,
  desktopPrepareDocumentForRemoteMutation,
  desktopPrepareLibraryForOrganization,
} from '../sync/gates';
export {
  desktopCacheRemoteImage,
  desktopClearRemoteImageCache,
  desktopImageCacheSummary,
  type ImageCacheSummary,
} from '../images/imageCache';
