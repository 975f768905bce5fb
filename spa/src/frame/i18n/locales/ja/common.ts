export default {
  pageComingSoon: "このページはまだ利用できません。",
  language: "言語",
  bootFailed: "Vantrel を起動できませんでした。ページを再読み込みしてもう一度お試しください。",
  theme: "テーマを切り替え",
  dismiss: "閉じる",
};
