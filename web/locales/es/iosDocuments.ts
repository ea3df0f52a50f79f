// Spanish texts: the tablet’s document folders: replace confirmation, folder choice and their errors.
export default {
  'iosDocuments.replaceTitle': '¿Reemplazar los archivos existentes?',
  'iosDocuments.replaceAction': 'Reemplazar',
  'iosDocuments.resumeChoose': 'Elegir destino',
  'iosDocuments.resumeTitle': 'Continuar la exportación interrumpida',
  'iosDocuments.chooseFolder': 'Elegir carpeta',
  'iosDocuments.error.access': 'Ya no hay acceso a esta ubicación. Vuelva a seleccionar la carpeta.',
  'iosDocuments.error.unavailable':
    'No se pudo leer ni guardar el archivo en esta ubicación. Compruebe la conexión y el espacio disponible, o elija otra carpeta.',
  'iosDocuments.error.changed': 'Un archivo ha cambiado desde la confirmación. Vuelva a seleccionar el destino para confirmar el reemplazo.',
  'iosDocuments.error.targetRequired': 'Elija un destino para la exportación interrumpida.',
  'iosDocuments.error.busy': 'El selector de archivos ya está abierto.',
  'iosDocuments.error.name': 'El nombre del archivo no es válido.',
  'iosDocuments.error.collision': 'Ya existe un archivo con este nombre.',
} satisfies Record<string, string>;
