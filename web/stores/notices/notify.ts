// The frame's one way to tell the user something short: a toast that
// replaces the one before it.
//
//   notify('ok', translate('project.saved', { file }));
import { showToast } from './toasts';
import { translate } from '../../platform/i18n';

export type NoticeKind = 'ok' | 'err';

export const notify = (kind: NoticeKind, text: string) => showToast(kind, text);

/** The answer of an entry whose feature is not part of this build, named as the entry names it. */
export const notifyUnavailable = (feature: string) => notify('err', unavailableText(feature));

/** "“Picture” is not available in this version.", from an entry's label without its trailing ellipsis. */
export const unavailableText = (feature: string, tr = translate) => tr('app.unavailable', { feature: feature.replace(/\s*…$/, '') });
