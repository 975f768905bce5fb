export default {
  title: "更新履歴",
  subtitle: "Vantrel の各リリースの変更点。",
};
