export default {
  pageComingSoon: "此页面暂未开放。",
  language: "语言",
};
