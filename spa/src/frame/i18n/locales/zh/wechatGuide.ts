export default {
  eyebrow: "微信公众号",
  title: "发布草稿到微信公众号",
  subtitle: "绑定公众号，将文档连同排版一起发送到草稿箱。",
};
