export default {
  importGifFlattened: "{count} GIFs over 10 MB were compressed to static WebP images; animation was not preserved.",
  importDropHint: "Release to import Markdown files",
  importButton: "Import files",
  importHint: "Import Markdown files into the root folder",
};
