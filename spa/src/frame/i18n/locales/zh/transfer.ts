export default {
  importGifFlattened: "{count} 个超过 10 MB 的 GIF 已压缩为静态 WebP 图片，动画未保留。",
  exportButton: "全部导出",
  exporting: "正在打包文档和图片…",
  exportSuccess: "迁移归档已准备好。",
  exportFailed: "导出失败，请重试。",
};
