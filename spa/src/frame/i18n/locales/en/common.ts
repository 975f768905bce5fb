export default {
  pageComingSoon: "This page is not available yet.",
  language: "Language",
};
