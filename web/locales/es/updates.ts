// Spanish texts: the update check.
export default {
  'updates.heading': 'Actualizaciones',
  'updates.automatic': 'Buscar actualizaciones al iniciar',
  'updates.available': 'Versión {version} disponible',
  'updates.download': 'Descargar',
  'updates.check': 'Buscar actualizaciones',
  'updates.checking': 'Comprobando…',
  'updates.current': 'Está usando la versión actual.',
  'updates.failed': 'No se pudieron buscar actualizaciones. Vuelva a intentarlo más tarde.',
} satisfies Record<string, string>;
