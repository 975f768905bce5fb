export default {
  subtitle: "Write in a formatted editor while your documents stay plain Markdown, with themes, version history, sharing, publishing and an AI writing assistant.",
};
