export default {
  title: "Historique des versions",
  subtitle: "Chaque document garde ses versions précédentes ; comparez-les et restaurez-les à tout moment.",
};
