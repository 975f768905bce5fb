export default {
  menuLabel: "反馈",
};
