export default {
  title: "Connect AI agents over MCP",
  subtitle: "Give external AI agents scoped access to your documents with MCP tokens.",
};
