export default {
  loading: "読み込み中…",
  loginRequired: "ログインしてください",
  loginRequiredHint: "アカウントのページを見るにはログインが必要です。",
  goLogin: "ログインへ",
  newDoc: "新規ドキュメント",
};
