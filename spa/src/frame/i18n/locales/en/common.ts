export default {
  pageComingSoon: "This page is not available yet.",
  language: "Language",
  bootFailed: "Vantrel could not start. Reload the page to try again.",
  theme: "Toggle theme",
  dismiss: "Dismiss",
};
