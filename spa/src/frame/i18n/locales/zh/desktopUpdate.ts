export default {
  check: "检查更新",
};
