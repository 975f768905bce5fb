export default {
  quotaDialogTitle: "云端存储空间已满",
  quotaDialogBody: "你已使用 {used}（共 {quota}）云端存储空间，因此此操作未能完成。",
  quotaDialogHint: "回收站中的文档仍占用存储空间。永久删除后，未被引用的图片会由后台任务清理。",
  quotaDialogDismiss: "知道了",
  quotaDialogManage: "查看用量",
  title: "云端存储",
  loading: "加载中…",
  loadFailed: "无法加载存储用量",
  usedOf: "已使用 {used}，共 {quota}",
};
