export default {
  title: "Optimiser des articles avec l’IA",
  subtitle: "Laissez l’assistant relire votre brouillon et appliquer les suggestions acceptées.",
  caseOriginalTitle: "Étude de cas : un article avant et après l’optimisation IA",
  caseOriginalDescription: "Un article réel, les suggestions de l’assistant et le résultat, côte à côte.",
};
