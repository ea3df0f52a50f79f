// German texts: position and size fields.
export default {
  'props.transformTitle': 'Position und Größe',
  'props.coordinateX': 'X',
  'props.coordinateY': 'Y',
} satisfies Record<string, string>;
