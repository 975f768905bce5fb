export default {
  title: "AI で記事を最適化",
  subtitle: "アシスタントに下書きを見直させ、受け入れた提案を適用します。",
  caseOriginalTitle: "事例：AI 最適化前後の記事",
  caseOriginalDescription: "実際の記事、アシスタントの提案、その結果を並べて紹介します。",
};
