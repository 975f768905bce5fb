export default {
  title: "Page introuvable",
  description: "La page que vous cherchez n’existe pas ou a été déplacée.",
  backHome: "Retour à l’accueil",
  openDocs: "Ouvrir la documentation",
};
