export default {
  title: "My documents",
  subtitle: "Browse cloud documents or import Markdown, folders, and ZIP migration archives.",
  emptyHint: "No cloud documents yet. Import existing work or create your first document.",
  emptyLinkText: "Create your first document",
};
