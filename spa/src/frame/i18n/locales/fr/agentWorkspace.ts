export default {
  publicRepositories: "Hub Skills/Agent",
  hubEyebrow: "Une bibliothèque ouverte de compétences d’agents",
  hubIntro: "Découvrez des Skills et des workflows d’agents par cas d’usage. Prévisualisez les Skills compatibles et installez-les dans Vux AI.",
};
