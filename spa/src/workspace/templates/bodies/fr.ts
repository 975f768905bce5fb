import type { TemplateBodies } from './types';

// Modèles en français ; la barre oblique inverse en fin de ligne de citation est un saut de ligne.
const fr: TemplateBodies = {
  'meeting-notes': `
# Sujet de la réunion

> Date : {date}\\
> Participants :\\
> Secrétaire de séance :

## Objectif

Décrivez en une ou deux phrases ce que cette réunion doit résoudre.

## Ordre du jour

- [ ] Premier sujet

- [ ] Deuxième sujet

## Discussion

### Premier sujet

- Faits et contexte :
- Points de vue :
- Conclusion :

## Décisions

| Décision | Justification | Responsable |
| --- | --- | --- |
|  |  |  |

## Actions

- [ ] Action — @responsable — échéance

## Questions ouvertes

- …

## Prochaine réunion

- Date et heure :
- Préparation :
`,

  'daily-note': `
# {date}

> Énergie :\\
> Humeur :\\
> Un mot pour aujourd’hui :

## Priorité du jour

- [ ] La chose qui ferait de cette journée une bonne journée

- [ ] Deuxième priorité

## Notes

- …

## Idées et références

- Idée :
- Lien ou source :

## Réflexion

- Ce qui s’est bien passé :
- Ce que je ferais autrement :

## Reprendre ici demain

- Première étape :
`,

  'weekly-review': `
# Plan et bilan de la semaine

> Semaine du {date}\\
> Thème de la semaine :

## Trois résultats pour cette semaine

1. Premier résultat
2. Deuxième résultat
3. Troisième résultat

## Tâches clés

- [ ] Tâche — résultat visé

- [ ] Tâche — résultat visé

## Calendrier et jalons

| Jour | Priorité | Jalon |
| --- | --- | --- |
| Lundi |  |  |
| Mercredi |  |  |
| Vendredi |  |  |

## Bilan de la semaine

- Ce qui a avancé :
- Ce qui a bloqué, et pourquoi :
- Ce qui passe à la semaine prochaine :
`,

  'todo-list': `
# Liste de tâches

> Date : {date}\\
> Règle : notez la prochaine action visible, pas le projet.

## Les trois résultats les plus importants du jour

- [ ] Résultat le plus important

- [ ] Deuxième résultat

- [ ] Troisième résultat

## Boîte de réception

- Notez tout ici d’abord, puis classez chaque élément dans un contexte ci-dessous.

## Travail par contexte

### Travail de fond

- [ ] Tâche qui demande un bloc sans interruption

### Tâches rapides

- [ ] Tâche de moins de quinze minutes

### Communication et administration

- [ ] Répondre, planifier ou classer

## En attente et délégué

| Élément | Personne | Relancer le |
| --- | --- | --- |
|  |  |  |

## Un jour / peut-être

- …

## Remise à zéro de fin de journée

- [ ] Boîte de réception vidée

- [ ] Première tâche de demain choisie
`,

  table: `
# Tableau générique

> Créé le : {date}\\
> Responsable :

## Mode d’emploi

Une ligne par élément. N’ajoutez une colonne que si chaque ligne peut la remplir, et notez les changements de colonnes dans le journal des modifications.

## Définition des champs

| Champ | Signification | Valeurs possibles |
| --- | --- | --- |
| Élément | Ce que suit la ligne | Nom court |
| Statut | Où en est l’élément | Pas commencé, En cours, Terminé |
| Responsable | Qui en répond | Une personne |
| Échéance | Quand il le faut | Date |

## Tableau principal

| Élément | Statut | Responsable | Échéance | Notes |
| --- | --- | --- | --- | --- |
|  | Pas commencé |  |  |  |
|  | En cours |  |  |  |

## Vues utiles

- Par statut : triez sur Statut pour voir ce qui bloque.
- Par responsable : regroupez les lignes par Responsable avant un point d’équipe.

## Synthèse

- Nombre d’éléments :
- Terminés :
- À risque :

## Journal des modifications

| Date | Modification | Par |
| --- | --- | --- |
| {date} | Tableau créé |  |
`,

  'daily-report': `
# Rapport de travail quotidien

> Date : {date}\\
> Nom :\\
> Équipe :

## Résumé en une phrase

Résumez en une phrase l’avancée la plus importante de la journée.

## Réalisé aujourd’hui

- [x] Tâche terminée — résultat ou lien

- [ ] Commencée mais non terminée — ce qui reste

## Données clés

| Indicateur | Aujourd’hui | Cible | Remarque |
| --- | --- | --- | --- |
|  |  |  |  |

## Problèmes, risques et blocages

- Problème :
- Impact :
- Aide nécessaire :

## Décisions et informations importantes

- …

## Priorités pour demain

1. Première priorité
2. Deuxième priorité
3. Troisième priorité

## Passations et rappels

- …
`,

  'weekly-report': `
# Rapport de travail hebdomadaire

> Semaine se terminant le {date}\\
> Nom :\\
> Équipe :

## Synthèse de la semaine

Décrivez en trois phrases au plus l’avancée de la semaine, le résultat le plus important et tout changement de cap.

## Résultats clés

- Résultat — preuve ou lien
- Résultat — preuve ou lien

## Avancement par chantier

| Chantier | Statut | Avancée cette semaine | Prochaine étape |
| --- | --- | --- | --- |
|  | Dans les temps |  |  |
|  | À risque |  |  |

## Indicateurs et tendances

| Indicateur | Semaine dernière | Cette semaine | Tendance |
| --- | --- | --- | --- |
|  |  |  |  |

## Écarts et travail non terminé

- Prévu mais non fait :
- Raison :
- Plan de rattrapage :

## Risques, dépendances et soutien

- Risque :
- Dépendance :
- Soutien nécessaire :

## Trois résultats prioritaires pour la semaine prochaine

1. Premier résultat
2. Deuxième résultat
3. Troisième résultat

## Rétrospective

- À garder :
- À améliorer :
- À essayer :
`,

  okr: `
# Planification et bilan OKR

> Cycle :\\
> Responsable :\\
> Dernière mise à jour : {date}

## Contexte stratégique

Expliquez pourquoi cet objectif compte maintenant et quel objectif plus large il sert.

## Objectif

Énoncez un objectif qualitatif et mobilisateur.

### Vérification de la qualité de l’objectif

- [ ] Assez clair pour que chacun puisse le répéter

- [ ] Ambitieux mais atteignable dans ce cycle

- [ ] Sous le contrôle de l’équipe

## Résultats clés

| Résultat clé | Point de départ | Cible | Actuel | Confiance |
| --- | --- | --- | --- | --- |
| KR1 |  |  |  |  |
| KR2 |  |  |  |  |
| KR3 |  |  |  |  |

## Initiatives

- [ ] Initiative — au service de KR1

- [ ] Initiative — au service de KR2

## Point hebdomadaire

| Semaine | Avancée | Confiance | Blocages |
| --- | --- | --- | --- |
|  |  |  |  |

## Dépendances et risques

- Dépendance :
- Risque et parade :

## Notation de fin de cycle

| Résultat clé | Note de 0 à 1 | Commentaire |
| --- | --- | --- |
| KR1 |  |  |
| KR2 |  |  |
| KR3 |  |  |

## Rétrospective

- Ce que nous avons appris :
- Ce qui change au prochain cycle :
`,

  kpi: `
# Tableau de bord KPI

> Période :\\
> Responsable :\\
> Mis à jour le : {date}

## Objectif métier et périmètre des indicateurs

Indiquez l’objectif métier que servent ces indicateurs et ce qu’ils ne mesurent délibérément pas.

## Définition des KPI

| KPI | Définition | Formule | Source | Fréquence |
| --- | --- | --- | --- | --- |
|  |  |  |  |  |

## Indicateurs garde-fous

- Indicateur qui ne doit pas se dégrader quand les KPI progressent :

## Seuils et réponses

| KPI | Sain | À surveiller | À traiter | Réponse |
| --- | --- | --- | --- | --- |
|  |  |  |  |  |

## Lecture de la période

- Ce qui a changé :
- Pourquoi :
- Ce que cela signifie :

## Plan d’action

- [ ] Action — responsable — échéance

## Contrôle de la qualité des données

- [ ] Sources actualisées pour cette période

- [ ] Définitions inchangées, ou changements notés ci-dessous

- [ ] Valeurs aberrantes expliquées

## Journal des changements de définition

| Date | KPI | Changement | Raison |
| --- | --- | --- | --- |
|  |  |  |  |
`,

  'article-outline': `
# Titre de l’article

> Rédaction commencée le : {date}\\
> Longueur visée :\\
> Publication prévue :

## Public

À qui s’adresse cet article, et que sait déjà ce lecteur ?

## Titres possibles

1. Première proposition
2. Deuxième proposition
3. Troisième proposition

## Accroche

Commencez par une scène concrète, un fait surprenant ou une question vive.

## Thèse centrale

Énoncez l’idée unique que le lecteur doit retenir.

## Structure

### 1. Pourquoi le problème compte

- Éléments de preuve :

### 2. La méthode ou l’explication

- Étapes clés :

### 3. Comment agir

- Ce que le lecteur peut faire dès aujourd’hui :

## Conclusion

Revenez à l’accroche et proposez au lecteur une prochaine étape.

## Vérifications avant publication

- [ ] Le titre tient la promesse de l’article

- [ ] Chaque affirmation a une source

- [ ] Relu une fois à voix haute pour le rythme
`,

  'research-paper': `
# Titre de l’article scientifique

> Auteurs :\\
> Revue et année :\\
> Lu le : {date}

## Résumé en une phrase

Résumez en une phrase la contribution de l’article.

## Question de recherche et contexte

- Question :
- Enjeu :
- Travaux antérieurs :

## Méthode

- Données :
- Approche :
- Évaluation :

## Principaux résultats

1. Premier résultat
2. Deuxième résultat

## Figures et citations clés

> Citation — page

## Évaluation critique

- Forces :
- Faiblesses et menaces pour la validité :
- Questions ouvertes :

## Lien avec mon travail

- …

## Suites à donner

- [ ] Articles à lire ensuite

- [ ] Idées à essayer
`,

  'project-readme': `
# Nom du projet

Une phrase sur ce que fait le projet et à qui il s’adresse.

## Points forts

- Première fonctionnalité
- Deuxième fonctionnalité
- Troisième fonctionnalité

## Démonstration

Ajoutez une capture d’écran, une animation ou un lien vers une démonstration en ligne.

## Démarrage rapide

### Prérequis

- Environnement d’exécution et version
- Systèmes d’exploitation pris en charge

### Installation

\`\`\`bash
npm install project-name
\`\`\`

### Configuration

| Paramètre | Valeur par défaut | Description |
| --- | --- | --- |
|  |  |  |

## Utilisation

\`\`\`js
import { start } from 'project-name';

start({ verbose: true });
\`\`\`

## Architecture et organisation

- Modules principaux et rôle de chacun :

## Feuille de route

- [ ] Prochain jalon

- [ ] Jalon suivant

## Contribuer

Expliquez comment signaler un bogue, proposer une modification et lancer les tests.

## Licence et contact

- Licence :
- Mainteneur :
`,

  'product-requirements': `
# Nom du produit ou de la fonctionnalité

> Auteur :\\
> Statut : Brouillon\\
> Dernière mise à jour : {date}

## Contexte et problème

Décrivez le problème, qui le rencontre et ce qui montre qu’il compte.

## Objectifs et hors-objectifs

### Objectifs

- …

### Hors-objectifs

- …

## Utilisateurs et scénarios

| Utilisateur | Scénario | Besoin |
| --- | --- | --- |
|  |  |  |

## Récits utilisateur et critères d’acceptation

### Premier récit

En tant qu’utilisateur, je veux faire quelque chose afin d’en tirer un bénéfice.

- [ ] Étant donné un état de départ, quand l’utilisateur agit, alors le résultat suit.

## Périmètre

- Dans cette version :
- Plus tard :

## Parcours utilisateur

1. Point d’entrée
2. Étapes principales
3. États de réussite et d’erreur

## Indicateurs de réussite

| Indicateur | Point de départ | Cible |
| --- | --- | --- |
|  |  |  |

## Risques, dépendances et mise en production

- Risques :
- Dépendances :
- Plan de mise en production :

## Questions ouvertes

- …
`,

  'decision-record': `
# Titre de la décision

> Statut : Proposée\\
> Date : {date}\\
> Décideurs :

## Contexte et problème

Décrivez la situation et la question qui appelle une décision.

## Critères de décision

- Premier critère
- Deuxième critère

## Options envisagées

| Option | Avantages | Inconvénients |
| --- | --- | --- |
| Option A |  |  |
| Option B |  |  |

## Décision

Nous retenons cette option en raison des critères ci-dessus.

## Conséquences

### Positives

- …

### Négatives et compromis

- …

## Validation

Expliquez comment nous saurons que la décision fonctionne.

## Suivi et révision

- [ ] Revoir cette décision à une date fixée
`,

  'technical-design': `
# Titre de la conception technique

> Auteur :\\
> Relecteurs :\\
> Statut : Brouillon\\
> Date : {date}

## Résumé

Décrivez le changement et son effet en un court paragraphe.

## Contexte

Expliquez le système actuel et pourquoi il doit changer.

## Objectifs et hors-objectifs

### Objectifs

- …

### Hors-objectifs

- …

## Vue d’ensemble de la proposition

Décrivez la solution à un niveau qu’un nouveau membre de l’équipe peut suivre.

## Conception détaillée

### Interfaces et modèle de données

- …

### État et cohérence

- …

### Sécurité et confidentialité

- …

### Performance et capacité

- …

## Migration, déploiement et retour arrière

1. Migration
2. Déploiement
3. Retour arrière

## Observabilité et tests

- Métriques et journaux :
- Tests :

## Alternatives et questions ouvertes

| Alternative | Raison de l’écart |
| --- | --- |
|  |  |
`,
};

export default fr;
