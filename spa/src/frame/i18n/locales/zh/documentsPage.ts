export default {
  title: "我的文档",
  subtitle: "浏览云端文档，或导入 Markdown、文件夹和 ZIP 迁移包。",
  emptyHint: "还没有云端文档。导入已有内容，或创建你的第一篇文档。",
  emptyLinkText: "创建第一篇文档",
};
