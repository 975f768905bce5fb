export default {
  eyebrow: "WeChat 公式アカウント",
  title: "WeChat に下書きを公開",
  subtitle: "公式アカウントを連携し、書式付きのまま下書き箱へ送信します。",
};
