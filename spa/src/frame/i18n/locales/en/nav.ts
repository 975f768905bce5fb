export default {
  trash: "Trash",
};
