export default {
  importGifFlattened: "10 MB を超える GIF {count} 件を静止 WebP 画像に圧縮しました。アニメーションは保持されません。",
  importDropHint: "離すと Markdown ファイルを読み込みます",
  importButton: "ファイルを読み込む",
  importHint: "Markdown ファイルをルートフォルダーに読み込む",
};
