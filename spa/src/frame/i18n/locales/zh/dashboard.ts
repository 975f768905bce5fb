export default {
  loading: "加载中…",
  loginRequired: "请先登录",
  loginRequiredHint: "登录后才能访问账号页面。",
  goLogin: "前往登录",
  newDoc: "新建文档",
};
