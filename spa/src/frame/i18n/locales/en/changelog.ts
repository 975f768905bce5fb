export default {
  title: "Changelog",
  subtitle: "What changed in each release of Vantrel.",
};
