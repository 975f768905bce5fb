export default {
  menuLabel: "Commentaires",
};
