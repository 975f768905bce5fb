export default {
  requestFailed: "请求失败，请重试。",
};
