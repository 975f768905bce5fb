export default {
  title: "Corbeille",
  subtitle: "Les documents sont conservés 30 jours et occupent l’espace de stockage cloud pendant cette période.",
  backToDocuments: "Retour aux documents",
  loadFailed: "Impossible de charger la corbeille. Veuillez réessayer.",
  deletesOn: "Suppression définitive le {date}",
  restore: "Restaurer",
  deletePermanently: "Supprimer définitivement",
  empty: "La corbeille est vide.",
  permanentWarning: "La suppression définitive efface aussi l’historique des versions et ne peut pas être annulée. Continuer ?",
  typeToConfirm: "Saisissez « {title} » pour confirmer la suppression définitive :",
  actionFailed: "L’action a échoué. Veuillez réessayer.",
};
