export default {
  importGifFlattened: "{count} GIF de plus de 10 Mo ont été compressés en images WebP fixes ; l’animation n’a pas été conservée.",
  importDropHint: "Relâchez pour importer les fichiers Markdown",
  importButton: "Importer des fichiers",
  importHint: "Importer des fichiers Markdown dans le dossier racine",
};
