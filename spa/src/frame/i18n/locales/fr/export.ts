// Texts of the document exports.
export default {
  untitled: 'Sans titre',
  failed: 'Échec de l\u2019export',
};
