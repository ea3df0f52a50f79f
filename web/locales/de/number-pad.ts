// German texts: the number pad and scrubbing of numbers.
export default {
  'num.slider': 'Schieberegler',
  'num.scrubHint': 'Zum Ändern waagerecht ziehen',
} satisfies Record<string, string>;
