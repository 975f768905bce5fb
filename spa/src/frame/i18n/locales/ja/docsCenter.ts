export default {
  title: "ガイドとリファレンス",
  subtitle: "Vantrel での執筆、整理、共有、公開の方法を紹介します。",
};
