export default {
  subtitle: "Écrivez dans un éditeur mis en forme tandis que vos documents restent en Markdown, avec thèmes, historique des versions, partage, publication et assistant d’écriture IA.",
};
