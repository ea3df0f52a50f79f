// German texts: the notice on the usage rights of embroidery fonts.
export default {
  'fontLicense.never': 'Nicht mehr anzeigen',
  'fontLicense.title': 'Nutzungsrechte von Stickschriften',
  'fontLicense.project': 'Dieses Projekt enthält Stiche aus Stickschriften.',
  'fontLicense.backup': 'Diese Sicherung enthält Stickschriften.',
  'fontLicense.responsibility': 'Geben Sie Schriften nur weiter, wenn ihre Lizenz das erlaubt. Dafür sind Sie selbst verantwortlich.',
} satisfies Record<string, string>;
