export default {
  privacy: {
    title: "Privacy Policy",
    summary: "How Vantrel collects, uses and protects your data.",
  },
  terms: {
    title: "Terms of Service",
    summary: "The terms that apply when you use Vantrel.",
  },
  cookies: {
    title: "Cookie Policy",
    summary: "Which cookies and local storage Vantrel uses and why.",
  },
};
