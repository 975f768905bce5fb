// Texts of the document exports.
export default {
  untitled: '無題',
  failed: '書き出しに失敗しました',
};
