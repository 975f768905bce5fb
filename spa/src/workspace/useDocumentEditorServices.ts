import { useMemo } from 'react';
import type { DocumentEditorServices } from '../editor/document/documentEditorServices';
import type { DesktopImageServices } from '../editor/services/editorServices';
import { isDesktopApp } from '../frame/desktop/bridge';
import { loadDesktopStore } from '../frame/api/desktopStore';
import { desktopParsedBodies } from '../frame/query/parsedBodies';
import { fetchImageToBucket, uploadImage } from '../frame/api/operations/images';
import { errorText, lookupText } from '../frame/i18n/errorText';
import { formatMessage } from '../frame/i18n/formatMessage';
import { useI18n } from '../frame/i18n/I18nProvider';
import { confirmAction } from '../frame/ui/confirmAction';
import { hasOpenModal, registerOpenModal } from '../frame/ui/modals';
import { isDesktopLocalModeSelected, isLocalModeNetworkDisabled } from '../library/localMode/localMode';

const desktopImages: DesktopImageServices = {
  isLocalMode: isDesktopLocalModeSelected,
  resolveImageSource: async (source) => {
    const resolve = (await loadDesktopStore()).desktopResolveImageSource;
    return resolve ? resolve(source) : null;
  },
  imageSyncError: async () => null,
};

/** The frame's services for the document editor, in the current language. */
export function useDocumentEditorServices(): DocumentEditorServices {
  const { t } = useI18n();
  return useMemo(
    () => ({
      texts: t.editor,
      errorText: (code: string) => lookupText(t.errors, code),
      ...(isDesktopApp() ? { desktopImages, parsedBodies: desktopParsedBodies } : {}),
      uploadImage: async (file: File) => {
        const stored = await uploadImage(file, { purpose: 'persistent' });
        return { url: stored.url, animationFlattened: stored.flattenedAnimation === true };
      },
      fetchImageToBucket: async (url: string) => (await fetchImageToBucket(url)).image.url,
      failureText: (failure: unknown, fallback: string) => errorText(t, failure, fallback),
      localModeText: (failure: unknown) => (isLocalModeNetworkDisabled(failure) ? t.desktopLocalMode.networkDisabled : null),
      format: formatMessage,
      gifFlattenedText: t.transfer.importGifFlattened,
      registerOpenModal,
      hasOpenModal,
      confirm: (message: string) => confirmAction(message),
    }),
    [t],
  );
}
