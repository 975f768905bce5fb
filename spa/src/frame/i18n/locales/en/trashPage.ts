export default {
  title: "Trash",
  subtitle: "Documents are kept for 30 days and continue to use cloud storage during that time.",
  backToDocuments: "Back to documents",
  loadFailed: "Could not load trash. Please try again.",
  deletesOn: "Permanently deleted on {date}",
  restore: "Restore",
  deletePermanently: "Delete permanently",
  empty: "Trash is empty.",
  permanentWarning: "Permanent deletion also removes version history and cannot be undone. Continue?",
  typeToConfirm: "Type “{title}” to confirm permanent deletion:",
  actionFailed: "The action failed. Please try again.",
};
