export default {
  title: "版本历史",
  subtitle: "每篇文档都会保留历史版本，可随时对比与恢复。",
};
