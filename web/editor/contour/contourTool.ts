// The appliqué contour as the editor runs it: the page's one contour
// session over the project store's selection, its workers, and apply, which
// adds the appliqué patch under the selection in one undo step. The session
// ends with its tab, when a stitch-file tab opens, on cancel and on apply.
//
//   startContour();                    // from the rail's appliqué button
//   applyContour();                    // the strip's "Create contour"
import { get } from 'svelte/store';
import { appliquePatch } from '../../document/booleans';
import type { AppliqueParams } from '../../document/model/params';
import type { DesignObject } from '../../document/model';
import { loadEngineModule } from '../../engine/engine';
import { projectStore, type ProjectStore } from '../../stores/project/projectStore';
import { settingsStore } from '../../stores/settings/settingsStore';
import { whenStitchTabOpens } from '../../stores/stitchFile/stitchTabOpens';
import { arrangement } from '../overlays/arrangement';
import { viewState } from '../view/viewState';
import { translate } from '../../platform/i18n';
import { showToast } from '../../stores/notices/toasts';
import type { ContourReply } from './contourProtocol';
import { contourSourceKey, createContourSession, type ContourSession, type StartContourPort } from './contourSession';

/** A module worker running the contour script, handed the page's compiled engine. */
export const startContourWorker: StartContourPort = (onReply, onFailure) => {
  const worker = new Worker(new URL('./contourPreviewWorker.ts', import.meta.url), { type: 'module', name: 'contour-preview-worker' });
  const queued: unknown[] = [];
  let ready = false;
  worker.onmessage = (event: MessageEvent) => onReply(event.data as ContourReply);
  worker.onerror = () => onFailure(new Error('contour worker failed'));
  loadEngineModule().then(
    (module) => {
      worker.postMessage({ module });
      ready = true;
      for (const message of queued.splice(0)) worker.postMessage(message);
    },
    (error: unknown) => onFailure(error instanceof Error ? error : new Error(String(error))),
  );
  return {
    post: (request) => (ready ? worker.postMessage(request) : void queued.push(request)),
    terminate: () => worker.terminate(),
  };
};

type Store = Pick<ProjectStore, 'get' | 'subscribe' | 'applyObjectEdits'>;

/** The selected objects the contour goes around, in list order. */
export const selectedSources = (store: Pick<ProjectStore, 'get'>): DesignObject[] => {
  const { project, selection } = store.get();
  const chosen = new Set(selection);
  return project.objects.filter((o) => chosen.has(o.id));
};

export interface ContourToolOptions {
  /** Run when a session starts: the page ends the other arrangement sessions and keeps the view still. */
  readonly onStart?: () => void;
  /** Calls `end` when a stitch-file tab becomes active; answers the function that stops watching. */
  readonly watchStitchTabs?: (end: () => void) => () => void;
}

export function createContourTool(
  session: ContourSession,
  store: Store,
  appliqueDefaults: () => AppliqueParams,
  notify: (kind: 'ok' | 'err', text: string) => void,
  options: ContourToolOptions = {},
) {
  let tabId = '';
  let stopFollowing: (() => void) | null = null;

  let stopWatchingStitchTabs: (() => void) | null = null;
  const end = () => {
    stopFollowing?.();
    stopWatchingStitchTabs?.();
    stopFollowing = stopWatchingStitchTabs = null;
    session.end();
  };

  return {
    session,
    start() {
      end();
      options.onStart?.();
      tabId = store.get().activeTabId;
      session.start({ objects: selectedSources(store) });
      stopWatchingStitchTabs = options.watchStitchTabs?.(end) ?? null;
      // The session follows the selection and ends with its tab.
      let first = true;
      stopFollowing = store.subscribe((state) => {
        if (first) return void (first = false);
        if (state.activeTabId !== tabId) return end();
        session.setSource({ objects: selectedSources(store) });
      });
    },
    apply(): boolean {
      const state = session.get();
      if (!state.active || state.status !== 'ready' || !state.path) return false;
      const sources = selectedSources(store);
      if (store.get().activeTabId !== tabId || contourSourceKey(sources) !== session.sourceKey()) {
        session.setSource({ objects: sources });
        return false;
      }
      const { project, selection } = store.get();
      const hexOf = (id: string) => project.palette.find((p) => p.id === id)?.hex;
      const outcome = appliquePatch(project.objects, selection, state.path, hexOf, appliqueDefaults());
      if (outcome.status !== 'ok' || !outcome.edits) {
        notify('err', translate('applique.contourEmpty'));
        return false;
      }
      store.applyObjectEdits(outcome.edits);
      notify('ok', translate('applique.contourDone'));
      end();
      return true;
    },
    cancel: end,
  };
}

let pageTool: ReturnType<typeof createContourTool> | null = null;

/** The page's contour tool, on the project store and the settings' appliqué defaults. */
export function contourTool() {
  pageTool ??= createContourTool(
    createContourSession(startContourWorker),
    projectStore(),
    () => get(settingsStore()).applique as unknown as AppliqueParams,
    showToast,
    {
      onStart: () => {
        arrangement.end();
        viewState.setViewport(get(viewState).viewport, true);
      },
      watchStitchTabs: whenStitchTabOpens,
    },
  );
  return pageTool;
}
