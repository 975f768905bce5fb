export default {
  networkDisabled: "The local library works offline; this needs a network connection and an account.",
};
