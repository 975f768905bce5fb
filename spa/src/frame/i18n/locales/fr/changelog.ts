export default {
  title: "Journal des modifications",
  subtitle: "Les nouveautés de chaque version de Vantrel.",
};
