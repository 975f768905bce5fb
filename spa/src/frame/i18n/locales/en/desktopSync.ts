export default {
  logoutSaveFailed: "The current edits could not be saved locally, so logout was cancelled. Try again or copy the content before signing out.",
  logoutWarning: "This device has {pending} unsynced changes, including {conflicts} conflicts. Continuing will permanently delete this local content. Log out anyway?",
};
