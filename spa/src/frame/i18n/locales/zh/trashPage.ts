export default {
  title: "回收站",
  subtitle: "文档会保留 30 天，在此期间仍占用云端存储空间。",
  backToDocuments: "返回文档",
  loadFailed: "无法加载回收站，请重试。",
  deletesOn: "将于 {date} 永久删除",
  restore: "恢复",
  deletePermanently: "永久删除",
  empty: "回收站是空的。",
  permanentWarning: "永久删除会同时删除版本历史，且无法撤销。是否继续？",
  typeToConfirm: "输入“{title}”以确认永久删除：",
  actionFailed: "操作失败，请重试。",
};
