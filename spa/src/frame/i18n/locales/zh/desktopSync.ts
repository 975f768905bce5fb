export default {
  logoutSaveFailed: "当前编辑内容无法保存到本地，因此已取消退出登录。请重试，或在退出前复制内容。",
  logoutWarning: "此设备上有 {pending} 项未同步的更改，其中包括 {conflicts} 项冲突。继续将永久删除这些本地内容。仍要退出登录吗？",
};
