export default {
  importGifFlattened: "{count} GIF de plus de 10 Mo ont été compressés en images WebP fixes ; l’animation n’a pas été conservée.",
};
