export default {
  requestFailed: "The request failed. Please try again.",
};
