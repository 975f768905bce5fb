export default {
  pageComingSoon: "Cette page n’est pas encore disponible.",
  language: "Langue",
  bootFailed: "Vantrel n’a pas pu démarrer. Rechargez la page pour réessayer.",
  theme: "Changer de thème",
  dismiss: "Fermer",
};
