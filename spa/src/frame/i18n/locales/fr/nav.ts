export default {
  trash: "Corbeille",
};
