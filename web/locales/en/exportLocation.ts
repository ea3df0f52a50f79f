// English texts: the tablet notice that says where an export was saved.
export default {
  'exportLocation.title': 'Saved',
  'exportLocation.filesHint': 'The files are in the Files app:',
  'exportLocation.filesPath': 'Files → On My iPad → Tessaline',
  'exportLocation.photosHint': 'The picture is in the Photos app:',
  'exportLocation.photosPath': 'Photos → Recents',
  'exportLocation.never': 'Don’t show again',
} satisfies Record<string, string>;
