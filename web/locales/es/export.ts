// Spanish texts: export progress and in-the-hoop export messages.
export default {
  'export.progress.preparing': 'Preparando la exportación…',
  'export.progress.destination': 'Eligiendo el destino…',
  'export.progress.writing': 'Escribiendo los archivos…',
  'ith.export.done': 'Archivos ITH exportados.',
  'ith.export.doneNoVp3': 'Archivos ITH exportados. VP3 se ha omitido porque no conserva los desvíos seguros de los saltos.',
  'ith.worksheet.instructions': 'Instrucciones',
} satisfies Record<string, string>;
