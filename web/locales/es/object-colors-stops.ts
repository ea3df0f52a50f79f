// Spanish texts: picking an object’s colour and machine stops after objects.
export default {
  'color.pickObject': 'Tomar color de un objeto',
  'color.pickObjectHint': 'Haga clic en el objeto cuyo color quiere tomar.',
  'object.stopAfter': 'Parada después de este objeto',
  'object.stopAfterSelection': 'Parada después de la selección',
  'object.stopAfterInfo': 'La máquina se detiene después de «{name}».',
  'object.stopAfterHint': 'Parada después de «{name}»',
} satisfies Record<string, string>;
