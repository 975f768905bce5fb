import { describe, expect, it } from 'vitest';
import { ApiError } from '../../src/frame/api/apiError';
import { dictionaries } from '../../src/frame/i18n/dictionaries';
import { errorText } from '../../src/frame/i18n/errorText';

// Key path -> leaf kind, for every section of a dictionary.
function shapeOf(value: unknown, path = '', into: Record<string, string> = {}): Record<string, string> {
  if (typeof value === 'string') into[path] = value.trim() ? 'text' : 'empty text';
  else if (Array.isArray(value)) {
    into[path] = 'list';
    value.forEach((item, index) => shapeOf(item, `${path}[${index}]`, into));
  } else if (value && typeof value === 'object') {
    for (const [key, child] of Object.entries(value)) shapeOf(child, path ? `${path}.${key}` : key, into);
  } else into[path] = typeof value;
  return into;
}

describe('dictionaries', () => {
  const english = shapeOf(dictionaries.en);

  it.each(['zh', 'fr', 'ja'] as const)('%s has exactly the key paths and leaf shapes of English', (locale) => {
    expect(shapeOf(dictionaries[locale])).toEqual(english);
  });

  it('holds only non-empty texts and lists as leaves', () => {
    for (const dictionary of Object.values(dictionaries)) {
      const odd = Object.entries(shapeOf(dictionary)).filter(([, kind]) => kind !== 'text' && kind !== 'list');
      expect(odd).toEqual([]);
    }
  });
});

describe('errorText', () => {
  it.each([
    [new ApiError(409, 'raw', { code: 'session_changed' }), dictionaries.fr.errors.session_changed],
    [new ApiError(400, 'Service says no', { code: 'no_such_code' }), 'Service says no'],
    [new ApiError(400, 'Service says no', { code: 'constructor' }), 'Service says no'],
    [new ApiError(500, 'Request failed (500)'), 'Request failed (500)'],
    [new TypeError('Failed to fetch'), 'fallback'],
  ])('%o shows %j', (error, expected) => {
    expect(errorText(dictionaries.fr, error, 'fallback')).toBe(expected);
  });
});

// The English texts that the product's definitions quote, byte for byte.
const QUOTED_TEXTS: [string, string][] = [
  ["notFound.title", "Page not found"],
  ["storage.quotaDialogTitle", "Cloud storage is full"],
  ["storage.quotaDialogBody", "You've used {used} of your {quota} cloud storage, so that didn't go through."],
  ["storage.quotaDialogHint", "Documents in Trash still use storage. After permanent deletion, unreferenced images are cleaned up by a background job."],
  ["storage.quotaDialogDismiss", "Got it"],
  ["storage.quotaDialogManage", "View usage"],
  ["editor.codeBlockCopy", "Copy code"],
  ["editor.codeBlockCopied", "Copied"],
  ["editor.codeBlockCopyFailed", "Copy failed"],
  ["editor.imageRetrying", "Loading image, retrying…"],
  ["editor.imageBroken", "Image failed to load — click to edit the URL"],
  ["editor.uploadFailed", "Image upload failed"],
  ["editor.imageClickToEdit", "Click to edit image Markdown (caption and URL)"],
  ["editor.imageMarkdownLabel", "Image Markdown source"],
  ["editor.toolbar.hint", "Formatting toolbar"],
  ["editor.toolbar.linkPrompt", "Enter the URL"],
  ["editor.themeNone", "Default styling"],
  ["editor.wechatThemeLabel", "Theme"],
  ["errors.session_changed", "The signed-in account changed. Retry this operation in the current account."],
  ["errors.import_account_changed", "The signed-in account changed, so the import stopped. Check the documents already saved in the original account."],
  ["errors.document_revision_conflict", "This document changed elsewhere. Refresh and try again"],
  ["errors.delete_sync_pending", "Some documents to delete have content not yet synced to the cloud, so nothing was deleted. Try again and confirm, or wait for sync to finish."],
  ["errors.folder_delete_sync_conflict", "This folder contains documents with sync conflicts. Resolve the conflicts before deleting the folder."],
  ["errors.not_found", "This item doesn't exist or has been deleted"],
  ["errors.invalid_move", "Cannot move that folder here"],
  ["errors.too_deep", "Folders are nested too deep to create another one inside"],
  ["errors.image_type_unsupported", "Only PNG, JPEG, GIF and WebP are supported"],
  ["errors.image_too_large", "Image exceeds the 10 MB limit"],
  ["errors.image_upload_failed", "The local image could not be synced. Check your connection and try again."],
  ["errors.local_image_missing", "A local image is missing. Remove it from the document and insert it again."],
  ["agentWorkspace.publicRepositories", "Skills/Agent Hub"],
  ["agentWorkspace.hubEyebrow", "An open library of agent skills"],
  ["desktopAuth.credentialsUnavailable", "Vantrel could not access the saved sign-in in your system credential store. On Mac, unlock your login keychain and allow Vantrel if macOS asks, then try again."],
  ["agentWorkspace.hubIntro", "Discover Skills and Agent workflows by use case. Preview compatible Skills and install them in Vux AI."],
  ["editor.remoteUpdated", "Updated with the latest changes from another device"],
  ["editor.remoteUpdateAvailable", "A newer cloud version is available. Your local draft will not be overwritten."],
  ["editor.reviewRemoteUpdate", "Review changes"],
  ["editor.conflictLoadFailed", "Could not load the cloud version. Your local draft remains saved in this browser."],
  ["editor.conflictTitle", "This document changed elsewhere"],
  ["editor.localDraft", "Local draft (editable)"],
  ["editor.remoteVersion", "Latest cloud version"],
  ["editor.useRemote", "Use cloud version"],
  ["editor.saveMerged", "Save merged draft"],
  ["editor.conflictSaveFailed", "The document changed again while saving. Reload and merge again."],
  ["editor.historyTitle", "Version history"],
  ["editor.historyDescription", "Inspect and restore the versions currently retained for this document."],
  ["editor.historyLoadFailed", "Could not load version history"],
  ["editor.historyEmpty", "No recovery versions yet."],
  ["editor.historySource.web", "Web editor"],
  ["editor.historySource.mcp", "MCP Agent"],
  ["editor.historySource.restore", "Restore"],
  ["editor.historySafetySnapshot", "Safety snapshot"],
  ["editor.historyCompareWith", "Compare with"],
  ["editor.historyCurrent", "Current version"],
  ["editor.historyLoadingDiff", "Building diff…"],
  ["editor.historyNoChanges", "These versions are identical."],
  ["editor.historyTitleChanged", "Title: {before} → {after}"],
  ["editor.historyLinesOmitted", "{n} unchanged or oversized diff lines omitted"],
  ["editor.restoreVersion", "Restore this version"],
  ["editor.historyConflict", "The document changed again. Close and reopen version history."],
  ["editor.historyRestoreFailed", "Could not restore this version"],
  ["editor.wechatCoverSavedWithDocument", "The cover is saved with the article and reused the next time you sync."],
  ["editor.wechatCoverModeLabel", "Cover source"],
  ["editor.wechatCoverDefault", "Default cover"],
  ["editor.wechatCoverDefaultHint", "Vantrel logo and the article title"],
  ["editor.wechatCoverArticle", "Article image"],
  ["editor.wechatCoverArticleHint", "Choose from images in the article"],
  ["editor.wechatCoverAi", "AI generated"],
  ["editor.wechatCoverAiHint", "Create a custom cover from a prompt"],
  ["editor.wechatCoverRatio", "Cover ratio"],
  ["editor.wechatCoverGenerateFailed", "Could not generate the cover. Try again later"],
  ["editor.wechatCoverDefaultPreview", "Preparing the Vantrel default cover…"],
  ["editor.wechatCoverPreview", "WeChat cover preview"],
  ["editor.wechatCoverArticleEmpty", "This article has no usable images. Choose the default cover or generate an AI cover."],
  ["editor.wechatCoverReferenceUpload", "Upload reference image"],
  ["editor.wechatCoverReferenceInvalid", "Choose a PNG, JPEG, GIF or WebP image up to 5 MiB."],
  ["editor.wechatCoverReading", "Reading image…"],
  ["editor.wechatCoverReferenceFailed", "Could not read the reference image. Please try again."],
  ["editor.wechatCoverGenerate", "Generate cover"],
  ["editor.wechatCoverRegenerate", "Regenerate"],
  ["editor.wechatCoverSave", "Save cover"],
  ["editor.wechatCoverSaveFailed", "Could not save the cover. Please try again."],
  ["editor.wechatCoverImageFailed", "Could not load the cover image. Check your network or choose another image."],
  ["editor.shareClose", "Close"],
];

describe('quoted English texts', () => {
  it.each(QUOTED_TEXTS)('%s', (path, text) => {
    const value = path.split('.').reduce<unknown>((node, key) => (node as Record<string, unknown> | undefined)?.[key], dictionaries.en);
    expect(value).toBe(text);
  });
});
