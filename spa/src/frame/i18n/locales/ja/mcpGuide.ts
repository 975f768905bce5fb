export default {
  title: "MCP で AI エージェントを接続",
  subtitle: "MCP トークンで外部 AI エージェントにドキュメントへの限定的なアクセスを与えます。",
};
