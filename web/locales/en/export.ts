// English texts: export progress and in-the-hoop export messages.
export default {
  'export.progress.preparing': 'Preparing export …',
  'export.progress.destination': 'Choosing destination …',
  'export.progress.writing': 'Writing files …',
  'ith.export.done': 'ITH files exported.',
  'ith.export.doneNoVp3': 'ITH files exported. VP3 was left out because it does not keep the safe jump detours.',
  'ith.worksheet.instructions': 'Instructions',
} satisfies Record<string, string>;
