export default {
  pageComingSoon: "此页面暂未开放。",
  language: "语言",
  bootFailed: "Vantrel 无法启动。请重新加载页面再试一次。",
  theme: "切换主题",
  dismiss: "关闭",
};
