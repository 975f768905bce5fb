export default {
  quotaDialogTitle: "Le stockage en ligne est plein",
  quotaDialogBody: "Vous avez utilisé {used} de vos {quota} de stockage en ligne, l’opération n’a donc pas abouti.",
  quotaDialogHint: "Les documents de la corbeille occupent encore de l’espace. Après suppression définitive, les images non référencées sont nettoyées en arrière-plan.",
  quotaDialogDismiss: "Compris",
  quotaDialogManage: "Voir l’utilisation",
  title: "Stockage cloud",
  loading: "Chargement…",
  loadFailed: "Impossible de charger l'utilisation du stockage",
  usedOf: "{used} utilisés sur {quota}",
};
