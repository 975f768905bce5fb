export default {
  importGifFlattened: "{count} GIFs over 10 MB were compressed to static WebP images; animation was not preserved.",
};
