export default {
  title: "Optimise articles with AI",
  subtitle: "Let the assistant review your draft and apply the suggestions you accept.",
  caseOriginalTitle: "Case study: an article before and after AI optimisation",
  caseOriginalDescription: "A real article, the assistant’s suggestions and the result, side by side.",
};
