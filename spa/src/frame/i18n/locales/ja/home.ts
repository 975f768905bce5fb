export default {
  subtitle: "書式付きエディタで書きながら、ドキュメントはMarkdownのまま保存。テーマ、版の履歴、共有、公開、AI 執筆アシスタントを備えています。",
};
