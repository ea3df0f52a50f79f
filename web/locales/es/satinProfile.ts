// Spanish texts: the width profile of satin columns.
export default {
  'satinProfile.title': 'Perfil de ancho',
  'satinProfile.info': 'El ancho de la columna satén sigue el perfil.',
  'satinProfile.hint': 'Arrastre los puntos para cambiar el ancho a lo largo de la línea. Haga clic en la curva para añadir un punto.',
  'satinProfile.position': 'Posición',
  'satinProfile.remove': 'Quitar punto',
  'satinProfile.smooth': 'Suavizar',
  'satinProfile.smoothHint': 'Suaviza los cambios bruscos del perfil.',
  'satinProfile.point': 'Punto seleccionado',
  'satinProfile.narrowWarning': 'Con menos de 1,5 mm de ancho, las puntadas satén pueden quedar irregulares.',
} satisfies Record<string, string>;
