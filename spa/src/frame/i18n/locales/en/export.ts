// Texts of the document exports.
export default {
  untitled: 'Untitled',
  failed: 'Export failed',
};
