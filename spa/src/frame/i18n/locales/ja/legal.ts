export default {
  privacy: {
    title: "プライバシーポリシー",
    summary: "Vantrel がデータを収集・利用・保護する方法。",
  },
  terms: {
    title: "利用規約",
    summary: "Vantrel を利用する際に適用される規約。",
  },
  cookies: {
    title: "Cookie ポリシー",
    summary: "Vantrel が使用する Cookie とローカルストレージ、その理由。",
  },
};
