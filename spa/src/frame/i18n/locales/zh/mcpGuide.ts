export default {
  title: "通过 MCP 连接 AI 智能体",
  subtitle: "使用 MCP 令牌让外部 AI 智能体按权限访问你的文档。",
};
