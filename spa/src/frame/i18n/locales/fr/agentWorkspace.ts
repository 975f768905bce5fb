export default {
  publicRepositories: "Dépôts publics",
  hubEyebrow: "Hub des dépôts",
  hubIntro: "Parcourez les compétences et fichiers d’agents partagés par la communauté et installez-les dans votre espace.",
};
