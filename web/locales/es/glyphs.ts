// Spanish texts: the glyph picker.
export default {
  'props.rotationAngle': 'Ángulo de giro',
  'dlg.text.glyphs': 'Glifos',
  'dlg.text.glyphTop': 'Al principio',
  'dlg.text.glyphSearch': 'Buscar glifos',
  'dlg.text.glyphInsert': 'Insertar glifo',
  'dlg.text.glyphSpace': 'Espacio',
  'dlg.text.glyphUnencoded': 'Sin código de carácter',
  'dlg.text.glyphEmpty': 'No se encontraron glifos.',
} satisfies Record<string, string>;
