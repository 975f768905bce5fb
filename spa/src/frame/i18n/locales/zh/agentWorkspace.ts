export default {
  publicRepositories: "Skills/Agent 广场",
  hubEyebrow: "开放的智能体技能库",
  hubIntro: "按使用场景发现 Skills 与智能体工作流。预览兼容的 Skills，并将其安装到 Vux AI。",
};
