// Spanish texts: the notice on the usage rights of embroidery fonts.
export default {
  'fontLicense.never': 'No volver a mostrar',
  'fontLicense.title': 'Derechos de uso de las fuentes de bordado',
  'fontLicense.project': 'Este proyecto contiene puntadas de fuentes de bordado.',
  'fontLicense.backup': 'Esta copia de seguridad contiene fuentes de bordado.',
  'fontLicense.responsibility': 'Comparta las fuentes solo si su licencia lo permite. Usted es responsable de ello.',
} satisfies Record<string, string>;
