export default {
  importGifFlattened: "{count} GIF de plus de 10 Mo ont été compressés en images WebP fixes ; l’animation n’a pas été conservée.",
  exportButton: "Tout exporter",
  exporting: "Préparation des documents et des images…",
  exportSuccess: "Votre archive de migration est prête.",
  exportFailed: "L’export a échoué. Veuillez réessayer.",
};
