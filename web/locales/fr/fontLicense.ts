// French texts: the notice on the usage rights of embroidery fonts.
export default {
  'fontLicense.never': 'Ne plus afficher',
  'fontLicense.title': 'Droits d’utilisation des polices de broderie',
  'fontLicense.project': 'Ce projet contient des points issus de polices de broderie.',
  'fontLicense.backup': 'Cette sauvegarde contient des polices de broderie.',
  'fontLicense.responsibility': 'Ne transmettez les polices que si leur licence le permet. Vous en êtes responsable.',
} satisfies Record<string, string>;
