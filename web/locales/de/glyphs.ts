// German texts: the glyph picker.
export default {
  'props.rotationAngle': 'Drehwinkel',
  'dlg.text.glyphs': 'Glyphen',
  'dlg.text.glyphTop': 'Zum Anfang',
  'dlg.text.glyphSearch': 'Glyphe suchen',
  'dlg.text.glyphInsert': 'Glyphe einfügen',
  'dlg.text.glyphSpace': 'Leerzeichen',
  'dlg.text.glyphUnencoded': 'Ohne Zeichencode',
  'dlg.text.glyphEmpty': 'Keine Glyphen gefunden.',
} satisfies Record<string, string>;
