export default {
  requestFailed: "リクエストに失敗しました。もう一度お試しください。",
};
