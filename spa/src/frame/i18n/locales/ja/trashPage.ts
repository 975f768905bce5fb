export default {
  title: "ゴミ箱",
  subtitle: "ドキュメントは 30 日間保管され、その間もクラウドストレージを使用します。",
  backToDocuments: "ドキュメントに戻る",
  loadFailed: "ゴミ箱を読み込めませんでした。もう一度お試しください。",
  deletesOn: "{date} に完全に削除されます",
  restore: "復元",
  deletePermanently: "完全に削除",
  empty: "ゴミ箱は空です。",
  permanentWarning: "完全に削除すると版の履歴も削除され、元に戻せません。続けますか？",
  typeToConfirm: "完全に削除するには「{title}」と入力してください：",
  actionFailed: "操作に失敗しました。もう一度お試しください。",
};
