export default {
  wechat: "微信",
};
