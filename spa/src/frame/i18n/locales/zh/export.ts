// Texts of the document exports.
export default {
  untitled: '未命名',
  failed: '导出失败',
};
