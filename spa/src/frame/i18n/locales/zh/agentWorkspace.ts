export default {
  publicRepositories: "公共仓库",
  hubEyebrow: "仓库广场",
  hubIntro: "浏览社区分享的技能与智能体文件，并安装到你的空间。",
};
