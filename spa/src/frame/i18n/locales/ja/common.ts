export default {
  pageComingSoon: "このページはまだ利用できません。",
  language: "言語",
};
