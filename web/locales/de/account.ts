// German texts: sign-in by e-mail code, the signed-in state, e-mail change, account deletion and their errors.
export default {
  'settings.tab.account': 'Konto',
  'account.title': 'Tessaline-Konto',
  'account.email': 'E-Mail-Adresse',
  'account.send': 'Anmelden oder Konto erstellen',
  'account.consent': 'Damit wird ein Code angefordert. Ihr Konto wird erst angelegt oder geöffnet, wenn Sie ihn bestätigen.',
  'account.code': 'Bestätigungscode',
  'account.sent': 'Wir haben einen achtstelligen Code an {email} gesendet. Er ist zehn Minuten gültig.',
  'account.verify': 'Code bestätigen',
  'account.changeEmail': 'Andere E-Mail-Adresse verwenden',
  'account.signedIn': 'Angemeldet als {email}',
  'account.signOut': 'Abmelden',
  'account.delete': 'Konto löschen',
  'account.deleteTitle': 'Ihr Tessaline-Konto löschen?',
  'account.deleteBody':
    'Die Anmeldung mit diesem Konto wird entfernt. Ihre Projekte bleiben erhalten. Zur Bestätigung senden wir einen Code an Ihre E-Mail-Adresse.',
  'account.deleteRequest': 'Löschcode anfordern',
  'account.cancelDeletion': 'Löschen abbrechen',
  'account.editEmail': 'E-Mail-Adresse ändern',
  'account.newEmail': 'Neue E-Mail-Adresse',
  'account.emailChangeNotice': 'Zuerst bestätigen Sie Ihre bisherige Adresse, danach die neue. Andere Sitzungen des Kontos werden beendet.',
  'account.emailChangeStart': 'Änderung starten',
  'account.emailOldSent':
    'Wir haben einen Code an Ihre bisherige Adresse {email} gesendet. Bestätigen Sie ihn, bevor wir einen Code an die neue Adresse senden.',
  'account.error.disabled': 'Die Anmeldung mit einem Konto ist noch nicht freigeschaltet.',
  'account.error.network': 'Der Kontoserver ist gerade nicht erreichbar. Bitte versuchen Sie es später erneut.',
  'account.error.rateLimited': 'Zu viele Anfragen oder falsche Codes. Bitte warten Sie, bevor Sie es erneut versuchen.',
  'account.error.invalidEmail': 'Bitte geben Sie eine gültige E-Mail-Adresse ein.',
  'account.error.invalidCode': 'Der Code ist falsch oder abgelaufen. Prüfen Sie ihn oder fordern Sie einen neuen Code an.',
  'account.error.sessionInvalid': 'Ihre Sitzung ist abgelaufen. Bitte melden Sie sich erneut an.',
  'account.error.deliveryUnavailable': 'Der Code konnte nicht gesendet werden. Bitte versuchen Sie es später erneut.',
  'account.error.deviceInvalid': 'Der Gerätenachweis wurde nicht bestätigt. Bitte melden Sie sich erneut an.',
  'account.error.nativeUnavailable':
    'Der geschützte Kontospeicher ist nicht verfügbar. Verwenden Sie die installierte App oder versuchen Sie es nach einem Neustart erneut.',
  'account.error.sandboxReserved':
    'Diese Adresse ist für ein Sandbox-Testkonto reserviert. Verwenden Sie die passende Testversion. Die Adresse eines reservierten Testkontos lässt sich in der App nicht ändern.',
  'account.error.emailInUse': 'Diese E-Mail-Adresse gehört bereits zu einem Konto. Verwenden Sie eine andere Adresse.',
} satisfies Record<string, string>;
