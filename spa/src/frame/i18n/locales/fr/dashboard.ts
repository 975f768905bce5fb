export default {
  loading: "Chargement…",
  loginRequired: "Veuillez vous connecter",
  loginRequiredHint: "Vous devez être connecté pour accéder aux pages de votre compte.",
  goLogin: "Se connecter",
  newDoc: "Nouveau document",
};
