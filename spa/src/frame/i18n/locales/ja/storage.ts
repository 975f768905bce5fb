export default {
  quotaDialogTitle: "クラウドストレージがいっぱいです",
  quotaDialogBody: "クラウドストレージ {quota} のうち {used} を使用しているため、操作を完了できませんでした。",
  quotaDialogHint: "ゴミ箱のドキュメントも容量を使用します。完全に削除すると、参照されていない画像はバックグラウンドで整理されます。",
  quotaDialogDismiss: "OK",
  quotaDialogManage: "使用量を見る",
  title: "クラウドストレージ",
  loading: "読み込み中…",
  loadFailed: "ストレージ使用量を読み込めませんでした",
  usedOf: "{quota} 中 {used} 使用",
};
