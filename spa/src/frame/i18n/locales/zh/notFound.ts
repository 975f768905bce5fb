export default {
  title: "页面不存在",
  description: "你访问的页面不存在或已被移动。",
  backHome: "返回首页",
  openDocs: "查看文档",
};
