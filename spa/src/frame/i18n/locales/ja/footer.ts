export default {
  docsCenter: "ドキュメント",
  mcpGuide: "MCP ガイド",
  versionHistoryGuide: "版の履歴ガイド",
  aiGuide: "AI 最適化ガイド",
};
