// Polish texts: position and size fields.
export default {
  'props.transformTitle': 'Położenie i rozmiar',
  'props.coordinateX': 'X',
  'props.coordinateY': 'Y',
} satisfies Record<string, string>;
