// French texts: the glyph picker.
export default {
  'props.rotationAngle': 'Angle de rotation',
  'dlg.text.glyphs': 'Glyphes',
  'dlg.text.glyphTop': 'En haut',
  'dlg.text.glyphSearch': 'Rechercher des glyphes',
  'dlg.text.glyphInsert': 'Insérer le glyphe',
  'dlg.text.glyphSpace': 'Espace',
  'dlg.text.glyphUnencoded': 'Sans code de caractère',
  'dlg.text.glyphEmpty': 'Aucun glyphe trouvé.',
} satisfies Record<string, string>;
