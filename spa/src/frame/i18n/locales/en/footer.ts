export default {
  docsCenter: "Docs",
  mcpGuide: "MCP guide",
  versionHistoryGuide: "Version history guide",
  aiGuide: "AI optimisation guide",
};
