export default {
  networkDisabled: "本地文库离线工作；此操作需要网络连接和账号。",
};
