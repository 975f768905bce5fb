export default {
  publicRepositories: "Skills/Agent ハブ",
  hubEyebrow: "エージェントスキルのオープンライブラリ",
  hubIntro: "ユースケース別に Skills とエージェントのワークフローを見つけましょう。対応する Skills をプレビューして Vux AI にインストールできます。",
};
