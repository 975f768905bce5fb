export default {
  title: "Guides et références",
  subtitle: "Apprenez à écrire, organiser, partager et publier avec Vantrel.",
};
