export default {
  trash: "回收站",
};
