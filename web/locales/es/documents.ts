// Spanish texts: failures of protected documents and prepared export packages.
export default {
  'documents.invalid': 'Este no es un documento válido de Tessaline.',
  'documents.version': 'Este archivo requiere una versión más reciente de Tessaline.',
  'documents.key': 'Esta versión de la aplicación no tiene la clave del archivo. Actualice Tessaline.',
  'documents.authentication': 'El archivo está dañado o se modificó fuera de Tessaline.',
  'documents.tooLarge': 'Este archivo es demasiado grande para procesarlo en este dispositivo.',
  'documents.random': 'La preparación segura de archivos no está disponible. Reinicie la aplicación y vuelva a intentarlo.',
  'documents.io': 'No se pudo leer el documento o guardarlo por completo. Vuelva a intentarlo.',
  'documents.access': 'Ya no hay acceso al archivo anterior. Vuelva a elegir su ubicación.',
  'documents.nativeRequired': 'Los proyectos protegidos solo se pueden guardar o abrir en la aplicación Tessaline instalada.',
  'publication.invalid': 'El paquete de exportación preparado no es válido. Vuelva a preparar la exportación.',
} satisfies Record<string, string>;
