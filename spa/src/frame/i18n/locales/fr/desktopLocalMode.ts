export default {
  networkDisabled: "La bibliothèque locale fonctionne hors ligne ; cette action nécessite une connexion réseau et un compte.",
};
