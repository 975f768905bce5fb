export default {
  title: "Page not found",
  description: "The page you are looking for does not exist or has moved.",
  backHome: "Back to home",
  openDocs: "Open the docs",
};
