export default {
  menuLabel: "Feedback",
};
