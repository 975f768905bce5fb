export default {
  docsCenter: "Documentation",
  mcpGuide: "Guide MCP",
  versionHistoryGuide: "Guide de l’historique des versions",
  aiGuide: "Guide d’optimisation IA",
};
