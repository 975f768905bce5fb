export default {
  subtitle: "在所见即所得的编辑器中写作，文档始终以 Markdown 保存；支持主题、版本历史、分享、多平台发布与 AI 写作助手。",
};
