// English texts: picking an object’s colour and machine stops after objects.
export default {
  'color.pickObject': 'Take colour from an object',
  'color.pickObjectHint': 'Click the object whose colour you want to take.',
  'object.stopAfter': 'Stop after this object',
  'object.stopAfterSelection': 'Stop after the selection',
  'object.stopAfterInfo': 'The machine stops after “{name}”.',
  'object.stopAfterHint': 'Stop after “{name}”',
} satisfies Record<string, string>;
