// Polish texts: the glyph picker.
export default {
  'props.rotationAngle': 'Kąt obrotu',
  'dlg.text.glyphs': 'Glify',
  'dlg.text.glyphTop': 'Na górę',
  'dlg.text.glyphSearch': 'Szukaj glifów',
  'dlg.text.glyphInsert': 'Wstaw glif',
  'dlg.text.glyphSpace': 'Spacja',
  'dlg.text.glyphUnencoded': 'Bez kodu znaku',
  'dlg.text.glyphEmpty': 'Nie znaleziono glifów.',
} satisfies Record<string, string>;
