// Spanish texts: application title and subtitle, common buttons and units, language choice.
export default {
  'app.title': 'Tessaline',
  'app.subtitle': 'Editor de archivos de bordado',
  'common.ok': 'Aceptar',
  'common.cancel': 'Cancelar',
  'common.apply': 'Aplicar',
  'common.close': 'Cerrar',
  'common.delete': 'Eliminar',
  'common.width': 'Ancho',
  'common.height': 'Alto',
  'common.mm': 'mm',
  'common.undo': 'Deshacer',
  'common.redo': 'Rehacer',
  'lang.aria': 'Idioma',
  'lang.de': 'Alemán',
  'lang.en': 'Inglés',
} satisfies Record<string, string>;
