// English texts: the number pad and scrubbing of numbers.
export default {
  'num.slider': 'Slider',
  'num.scrubHint': 'Drag sideways to change',
} satisfies Record<string, string>;
