export default {
  title: "Version history",
  subtitle: "Every document keeps its earlier versions; compare and restore them at any time.",
};
