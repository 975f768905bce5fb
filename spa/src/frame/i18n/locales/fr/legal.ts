export default {
  privacy: {
    title: "Politique de confidentialité",
    summary: "Comment Vantrel collecte, utilise et protège vos données.",
  },
  terms: {
    title: "Conditions d’utilisation",
    summary: "Les conditions qui s’appliquent à l’utilisation de Vantrel.",
  },
  cookies: {
    title: "Politique relative aux cookies",
    summary: "Quels cookies et quel stockage local Vantrel utilise, et pourquoi.",
  },
};
