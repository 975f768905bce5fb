export default {
  logoutSaveFailed: "Les modifications en cours n'ont pas pu être enregistrées localement, la déconnexion a donc été annulée. Réessayez ou copiez le contenu avant de vous déconnecter.",
  logoutWarning: "Cet appareil contient {pending} modifications non synchronisées, dont {conflicts} conflits. Continuer supprimera définitivement ce contenu local. Se déconnecter quand même ?",
};
