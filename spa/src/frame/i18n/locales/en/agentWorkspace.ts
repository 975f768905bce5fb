export default {
  publicRepositories: "Skills/Agent Hub",
  hubEyebrow: "An open library of agent skills",
  hubIntro: "Discover Skills and Agent workflows by use case. Preview compatible Skills and install them in Vux AI.",
};
