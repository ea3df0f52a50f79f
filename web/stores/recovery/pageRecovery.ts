// Session recovery as the application frame runs it: the page's project
// and stitch-file stores, compute client and toasts wired to `startSessionRecovery`, and the
// three states the frame shows (the start-up screen while restoring, the
// start-up screen with a retry button after a failure, the editor when ready).
//
//   const recovery = startPageRecovery((state) => (shown = state));
//   recovery.retry();   // after "failed"
//   recovery.stop();    // when the frame goes away
import { computeClient } from '../compute/computeClient';
import { showToast } from '../notices/toasts';
import { translate } from '../../platform/i18n';
import { projectStore } from '../project/projectStore';
import { stitchFileStore } from '../stitchFile/stitchFileStore';
import { startSessionRecovery } from './sessionRecovery';

export type RecoveryState = 'restoring' | 'ready' | 'failed';

export function startPageRecovery(onState: (state: RecoveryState) => void) {
  // The end-to-end tests' session hook, loaded only under WebDriver.
  if (globalThis.navigator?.webdriver) void import('./recoveryAutomation').then((m) => m.installRecoveryAutomation());
  const begin = () =>
    startSessionRecovery(
      {
        onReady: (restored) => {
          if (restored) showToast('ok', translate('project.restored'));
          onState('ready');
        },
        onFailure: () => onState('failed'),
        onWarning: (level) => showToast('err', translate(level === 'failed' ? 'project.autosaveFailed' : 'project.autosavePartial')),
      },
      { projects: projectStore(), stitches: stitchFileStore(), requestSatinStyles: (objects) => computeClient().requestSatinStyles(objects) },
    );
  let stop = begin();
  return {
    retry() {
      stop();
      onState('restoring');
      stop = begin();
    },
    stop: () => stop(),
  };
}
