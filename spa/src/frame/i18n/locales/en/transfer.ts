export default {
  importGifFlattened: "{count} GIFs over 10 MB were compressed to static WebP images; animation was not preserved.",
  exportButton: "Export all",
  exporting: "Packaging documents and images…",
  exportSuccess: "Your migration archive is ready.",
  exportFailed: "Export failed. Please try again.",
};
