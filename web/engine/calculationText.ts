// The user-facing text of a failed computation: the object's name, the step
// that failed and the reason, in the current language.
//
//   notify(errorMessage(error));   // "Leaf — Step: Calculate fill stitches — …"
import { CalculationError, diagnosticFromError, type Diagnostic } from './diagnostics';
import { translate } from '../platform/i18n';

type DiagnosticLike = Pick<Diagnostic, 'objectName' | 'stage' | 'messageParams'> & { readonly messageKey?: string };

/** The reason of a diagnostic: its message key's text, or the text for an unknown reason. */
export function calculationMessage(d: DiagnosticLike): string {
  if (d.messageKey === 'fonts.missing' && !d.messageParams) return translate('compute.missingCharacters');
  if (d.messageKey) return translate(d.messageKey, d.messageParams);
  return translate('compute.reasonUnknown');
}

/** Object name, step and reason, the present ones joined by " — ". */
export function diagnosticText(d: DiagnosticLike): string {
  const step = d.stage && translate('compute.step', { step: translate(`compute.stage.${d.stage}`) });
  return [d.objectName, step, calculationMessage(d)].filter((part) => part).join(' — ');
}

const isMessageKey = (m: string) => m.startsWith('quilt.error.') || m.startsWith('position.error.') || m === 'fonts.hoopWhole';

/** The one text shown for any failure of a computation. */
export function errorMessage(error: unknown): string {
  const d = diagnosticFromError(error);
  if (d || error instanceof CalculationError) return diagnosticText(d ?? {});
  const message = error instanceof Error ? error.message : String(error);
  return isMessageKey(message) ? translate(message) : message;
}
