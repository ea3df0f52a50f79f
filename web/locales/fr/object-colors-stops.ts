// French texts: picking an object’s colour and machine stops after objects.
export default {
  'color.pickObject': 'Prélever la couleur d’un objet',
  'color.pickObjectHint': 'Cliquez sur l’objet dont vous voulez prélever la couleur.',
  'object.stopAfter': 'Arrêt après cet objet',
  'object.stopAfterSelection': 'Arrêt après la sélection',
  'object.stopAfterInfo': 'La machine s’arrête après «\u00a0{name}\u00a0».',
  'object.stopAfterHint': 'Arrêt après «\u00a0{name}\u00a0»',
} satisfies Record<string, string>;
