export default {
  loading: "Loading…",
  loginRequired: "Please log in",
  loginRequiredHint: "You need to log in to access your account pages.",
  goLogin: "Go to login",
  newDoc: "New document",
};
