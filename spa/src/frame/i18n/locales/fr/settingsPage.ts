export default {
  wechat: "WeChat",
};
