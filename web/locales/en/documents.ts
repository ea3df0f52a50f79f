// English texts: failures of protected documents and prepared export packages.
export default {
  'documents.invalid': 'This is not a valid Tessaline document.',
  'documents.version': 'This file requires a newer version of Tessaline.',
  'documents.key': 'This app version does not have the file key. Update Tessaline.',
  'documents.authentication': 'The file is damaged or was changed outside Tessaline.',
  'documents.tooLarge': 'This file is too large to process on this device.',
  'documents.random': 'Secure file preparation is unavailable. Restart the app and try again.',
  'documents.io': 'The document could not be read or fully saved. Please try again.',
  'documents.access': 'Access to the previous file is no longer available. Choose its location again.',
  'documents.nativeRequired': 'Protected projects can only be saved or opened in the installed Tessaline app.',
  'publication.invalid': 'The prepared export package is invalid. Prepare the export again.',
} satisfies Record<string, string>;
