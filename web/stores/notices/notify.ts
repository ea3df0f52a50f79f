// The frame's one way to tell the user something short: a toast that
// replaces the one before it.
//
//   notify('ok', translate('project.saved', { file }));
import { showToast } from './toasts';
import { translate } from '../../platform/i18n';

export type NoticeKind = 'ok' | 'err';

export const notify = (kind: NoticeKind, text: string) => showToast(kind, text);

/** The answer of an entry whose feature is not part of this build. */
export const notifyUnavailable = () => notify('err', translate('compute.unavailable'));
