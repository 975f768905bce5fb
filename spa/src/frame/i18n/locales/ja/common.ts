export default {
  loading: "読み込み中…",
  confirm: "確認",
  cancel: "キャンセル",
  close: "閉じる",
  retry: "再試行",
  unknownError: "問題が発生しました。もう一度お試しください。",
  pageComingSoon: "このページはまだ利用できません。",
  language: "言語",
  lightTheme: "ライト",
  darkTheme: "ダーク",
};
