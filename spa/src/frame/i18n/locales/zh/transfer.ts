export default {
  importGifFlattened: "{count} 个超过 10 MB 的 GIF 已压缩为静态 WebP 图片，动画未保留。",
};
