export default {
  publicRepositories: "公開リポジトリ",
  hubEyebrow: "リポジトリハブ",
  hubIntro: "コミュニティが共有するスキルやエージェントファイルを閲覧し、自分のスペースにインストールできます。",
};
