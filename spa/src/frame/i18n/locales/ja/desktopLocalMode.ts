export default {
  networkDisabled: "ローカルライブラリはオフラインで動作します。この操作にはネットワーク接続とアカウントが必要です。",
};
