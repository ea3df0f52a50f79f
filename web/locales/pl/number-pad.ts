// Polish texts: the number pad and scrubbing of numbers.
export default {
  'num.slider': 'Suwak',
  'num.scrubHint': 'Przeciągnij w bok, aby zmienić',
} satisfies Record<string, string>;
