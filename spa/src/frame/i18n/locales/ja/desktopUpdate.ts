export default {
  check: "アップデートを確認",
};
