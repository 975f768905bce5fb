export default {
  trash: "ゴミ箱",
};
