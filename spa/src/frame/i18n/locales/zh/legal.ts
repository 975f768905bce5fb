export default {
  privacy: {
    title: "隐私政策",
    summary: "Vantrel 如何收集、使用与保护你的数据。",
  },
  terms: {
    title: "服务条款",
    summary: "使用 Vantrel 时适用的条款。",
  },
  cookies: {
    title: "Cookie 政策",
    summary: "Vantrel 使用哪些 Cookie 和本地存储及其原因。",
  },
};
