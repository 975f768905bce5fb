export default {
  title: "用 AI 优化文章",
  subtitle: "让助手审阅草稿，并应用你接受的建议。",
  caseOriginalTitle: "案例：AI 优化前后的文章",
  caseOriginalDescription: "一篇真实文章、助手的建议与最终结果的对照。",
};
