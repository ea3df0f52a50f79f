// French texts: position and size fields.
export default {
  'props.transformTitle': 'Position et taille',
  'props.coordinateX': 'X',
  'props.coordinateY': 'Y',
} satisfies Record<string, string>;
