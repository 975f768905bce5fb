export default {
  publicRepositories: "Public repositories",
  hubEyebrow: "Repository hub",
  hubIntro: "Browse skills and agent files shared by the community and install them into your space.",
};
