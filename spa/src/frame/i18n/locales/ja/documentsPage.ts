export default {
  title: "マイドキュメント",
  subtitle: "クラウドのドキュメントを閲覧するか、Markdown、フォルダー、ZIP 移行アーカイブを取り込みます。",
  emptyHint: "クラウドのドキュメントはまだありません。既存の文書を取り込むか、最初のドキュメントを作成しましょう。",
  emptyLinkText: "最初のドキュメントを作成",
};
