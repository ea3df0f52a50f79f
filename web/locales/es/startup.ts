// Spanish texts: the start-up screen.
export default {
  'startup.starting': 'Iniciando la aplicación…',
  'startup.restoring': 'Restaurando los proyectos abiertos…',
  'startup.failed': 'Los proyectos no terminaron de cargarse. Vuelva a intentarlo. Su sesión guardada se conserva.',
} satisfies Record<string, string>;
