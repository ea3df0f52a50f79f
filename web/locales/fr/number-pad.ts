// French texts: the number pad and scrubbing of numbers.
export default {
  'num.slider': 'Curseur',
  'num.scrubHint': 'Faites glisser latéralement pour modifier',
} satisfies Record<string, string>;
