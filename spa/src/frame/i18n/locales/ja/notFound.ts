export default {
  title: "ページが見つかりません",
  description: "お探しのページは存在しないか、移動されました。",
  backHome: "ホームに戻る",
  openDocs: "ドキュメントを開く",
};
