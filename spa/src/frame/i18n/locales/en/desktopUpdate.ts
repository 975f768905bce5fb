export default {
  check: "Check for updates",
};
