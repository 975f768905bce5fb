export default {
  title: "Guides and references",
  subtitle: "Learn how to write, organise, share and publish with Vantrel.",
};
