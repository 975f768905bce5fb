export default {
  check: "Rechercher des mises à jour",
};
