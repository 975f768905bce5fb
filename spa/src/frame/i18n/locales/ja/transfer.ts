export default {
  importGifFlattened: "10 MB を超える GIF {count} 件を静止 WebP 画像に圧縮しました。アニメーションは保持されません。",
  exportButton: "すべてエクスポート",
  exporting: "文書と画像をまとめています…",
  exportSuccess: "移行用アーカイブの準備ができました。",
  exportFailed: "エクスポートに失敗しました。もう一度お試しください。",
};
