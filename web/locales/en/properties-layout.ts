// English texts: position and size fields.
export default {
  'props.transformTitle': 'Position and size',
  'props.coordinateX': 'X',
  'props.coordinateY': 'Y',
} satisfies Record<string, string>;
