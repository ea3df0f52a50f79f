// Spanish texts: the number pad and scrubbing of numbers.
export default {
  'num.slider': 'Control deslizante',
  'num.scrubHint': 'Arrastre hacia los lados para cambiar',
} satisfies Record<string, string>;
