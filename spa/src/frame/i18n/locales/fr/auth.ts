export default {
  requestFailed: "La requête a échoué. Veuillez réessayer.",
};
