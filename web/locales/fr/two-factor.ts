// French texts: two-factor sign-in and its set-up.
export default {
  'account.2fa.title': 'Validation en deux étapes',
  'account.2fa.notice': 'Facultatif\u00a0: confirmez les nouvelles connexions avec un code supplémentaire de votre application d’authentification.',
  'account.2fa.on': 'Activée',
  'account.2fa.off': 'Désactivée',
  'account.2fa.remaining': '{count} codes de récupération restants',
  'account.2fa.check': 'Vérifier l’état',
  'account.2fa.recoveryCode': 'Code de récupération',
  'account.2fa.code': 'Code de l’application d’authentification',
  'account.2fa.useAuthenticator': 'Utiliser l’application d’authentification',
  'account.2fa.useRecovery': 'Utiliser un code de récupération',
  'account.2fa.recoveryNotice':
    'Conservez ces codes en lieu sûr, hors de cet appareil. Chaque code ne sert qu’une fois et remplace un code de l’application. Ne communiquez ni les codes ni la clé de configuration.',
  'account.2fa.recoveryTitle': 'Codes de récupération',
  'account.2fa.scan':
    'Scannez le code QR avec une application d’authentification, puis saisissez son code à six chiffres. La configuration expire au bout de dix minutes.',
  'account.2fa.qr': 'Code QR pour configurer l’application d’authentification',
  'account.2fa.secret': 'Clé de configuration',
  'account.2fa.manual':
    'Sur le même appareil, saisissez la clé manuellement dans votre application d’authentification\u00a0: basée sur le temps, six chiffres, 30 secondes, SHA-1.',
  'account.2fa.saved': 'J’ai conservé les codes de récupération.',
  'account.2fa.disableNotice':
    'Après la désactivation, le code reçu par e-mail suffira à nouveau pour se connecter. Les autres sessions du compte seront fermées.',
  'account.2fa.replaceNotice': 'Les anciens codes de récupération ne fonctionneront plus. Les autres sessions du compte seront fermées.',
  'account.2fa.activate': 'Activer la 2FA',
  'account.2fa.disable': 'Désactiver la 2FA',
  'account.2fa.replace': 'Nouveaux codes de récupération',
  'account.2fa.enable': 'Configurer la 2FA',
  'account.2fa.updated': 'Sécurité du compte mise à jour.',
  'account.2fa.login': 'Confirmez la connexion avec votre application d’authentification ou un code de récupération inutilisé.',
  'account.2fa.restart': 'Recommencer la connexion',
  'account.error.twoFactorInvalid':
    'Le code de l’application ou de récupération est invalide ou a déjà été utilisé. Attendez le code suivant et vérifiez le réglage automatique de l’heure de votre appareil.',
  'account.error.twoFactorExpired': 'Cette confirmation de connexion a expiré. Recommencez la connexion.',
  'account.error.twoFactorState': 'La configuration a expiré ou l’état de sécurité a changé. Vérifiez l’état et recommencez.',
  'account.error.twoFactorUnavailable': 'La validation en deux étapes n’est pas disponible pour ce compte.',
} satisfies Record<string, string>;
