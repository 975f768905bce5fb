export default {
  quotaDialogTitle: "Cloud storage is full",
  quotaDialogBody: "You've used {used} of your {quota} cloud storage, so that didn't go through.",
  quotaDialogHint: "Documents in Trash still use storage. After permanent deletion, unreferenced images are cleaned up by a background job.",
  quotaDialogDismiss: "Got it",
  quotaDialogManage: "View usage",
  title: "Cloud storage",
  loading: "Loading…",
  loadFailed: "Couldn't load storage usage",
  usedOf: "{used} of {quota} used",
};
