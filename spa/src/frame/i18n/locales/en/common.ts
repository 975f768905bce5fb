export default {
  loading: "Loading…",
  confirm: "Confirm",
  cancel: "Cancel",
  close: "Close",
  retry: "Retry",
  unknownError: "Something went wrong. Please try again.",
  pageComingSoon: "This page is not available yet.",
  language: "Language",
  lightTheme: "Light",
  darkTheme: "Dark",
};
