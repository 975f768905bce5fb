export default {
  eyebrow: "WeChat official account",
  title: "Publish drafts to WeChat",
  subtitle: "Link an official account and send documents to its draft box with their formatting.",
};
