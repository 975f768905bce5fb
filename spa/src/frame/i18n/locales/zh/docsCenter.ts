export default {
  title: "使用指南与参考",
  subtitle: "了解如何用 Vantrel 写作、整理、分享与发布。",
};
