export default {
  loading: "Chargement…",
  confirm: "Confirmer",
  cancel: "Annuler",
  close: "Fermer",
  retry: "Réessayer",
  unknownError: "Une erreur est survenue. Veuillez réessayer.",
  pageComingSoon: "Cette page n’est pas encore disponible.",
  language: "Langue",
  lightTheme: "Clair",
  darkTheme: "Sombre",
};
