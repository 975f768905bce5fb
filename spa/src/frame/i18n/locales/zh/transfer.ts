export default {
  importGifFlattened: "{count} 个超过 10 MB 的 GIF 已压缩为静态 WebP 图片，动画未保留。",
  importDropHint: "松开以导入 Markdown 文件",
  importButton: "导入文件",
  importHint: "将 Markdown 文件导入根目录",
};
