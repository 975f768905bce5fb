export default {
  importGifFlattened: "10 MB を超える GIF {count} 件を静止 WebP 画像に圧縮しました。アニメーションは保持されません。",
};
