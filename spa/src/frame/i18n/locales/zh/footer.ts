export default {
  docsCenter: "文档中心",
  mcpGuide: "MCP 指南",
  versionHistoryGuide: "版本历史指南",
  aiGuide: "AI 优化指南",
};
