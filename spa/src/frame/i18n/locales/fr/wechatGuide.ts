export default {
  eyebrow: "Compte officiel WeChat",
  title: "Publier des brouillons sur WeChat",
  subtitle: "Liez un compte officiel et envoyez vos documents dans ses brouillons avec leur mise en forme.",
};
