export default {
  pageComingSoon: "Cette page n’est pas encore disponible.",
  language: "Langue",
};
