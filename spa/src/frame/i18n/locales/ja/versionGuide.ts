export default {
  title: "版の履歴",
  subtitle: "すべてのドキュメントは以前の版を保持し、いつでも比較・復元できます。",
};
