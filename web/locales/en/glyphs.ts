// English texts: the glyph picker.
export default {
  'props.rotationAngle': 'Rotation angle',
  'dlg.text.glyphs': 'Glyphs',
  'dlg.text.glyphTop': 'To the top',
  'dlg.text.glyphSearch': 'Search glyphs',
  'dlg.text.glyphInsert': 'Insert glyph',
  'dlg.text.glyphSpace': 'Space',
  'dlg.text.glyphUnencoded': 'No character code',
  'dlg.text.glyphEmpty': 'No glyphs found.',
} satisfies Record<string, string>;
