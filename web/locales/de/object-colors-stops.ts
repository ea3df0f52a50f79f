// German texts: picking an object’s colour and machine stops after objects.
export default {
  'color.pickObject': 'Farbe von einem Objekt übernehmen',
  'color.pickObjectHint': 'Klicken Sie auf das Objekt, dessen Farbe Sie übernehmen möchten.',
  'object.stopAfter': 'Stopp nach diesem Objekt',
  'object.stopAfterSelection': 'Stopp nach der Auswahl',
  'object.stopAfterInfo': 'Die Maschine hält nach „{name}“ an.',
  'object.stopAfterHint': 'Stopp nach „{name}“',
} satisfies Record<string, string>;
