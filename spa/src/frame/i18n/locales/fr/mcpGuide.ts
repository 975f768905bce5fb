export default {
  title: "Connecter des agents IA via MCP",
  subtitle: "Donnez aux agents IA externes un accès limité à vos documents avec des jetons MCP.",
};
