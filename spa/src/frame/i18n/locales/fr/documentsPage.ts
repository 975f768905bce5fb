export default {
  title: "Mes documents",
  subtitle: "Parcourez vos documents dans le cloud ou importez du Markdown, des dossiers et des archives de migration ZIP.",
  emptyHint: "Aucun document dans le cloud pour l’instant. Importez un travail existant ou créez votre premier document.",
  emptyLinkText: "Créer votre premier document",
};
