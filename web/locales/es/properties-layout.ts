// Spanish texts: position and size fields.
export default {
  'props.transformTitle': 'Posición y tamaño',
  'props.coordinateX': 'X',
  'props.coordinateY': 'Y',
} satisfies Record<string, string>;
