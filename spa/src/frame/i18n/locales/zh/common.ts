export default {
  loading: "加载中…",
  confirm: "确认",
  cancel: "取消",
  close: "关闭",
  retry: "重试",
  unknownError: "出了点问题，请重试。",
  pageComingSoon: "此页面暂未开放。",
  language: "语言",
  lightTheme: "浅色",
  darkTheme: "深色",
};
