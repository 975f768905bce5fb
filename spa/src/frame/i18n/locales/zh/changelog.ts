export default {
  title: "更新日志",
  subtitle: "Vantrel 每个版本的更新内容。",
};
