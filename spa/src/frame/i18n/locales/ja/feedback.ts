export default {
  menuLabel: "フィードバック",
};
