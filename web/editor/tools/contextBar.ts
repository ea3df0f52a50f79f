// The context bar's commands for the running tool: the pen's close, finish
// and cancel while a draft exists; the node tool's smooth, connect, open and
// delete (and an appliqué's cover gap); the knife's cancel while a stroke exists; the fill-angle tool's
// cancel while a line is drawn; the measure tool's clear.
// Each command is a translation key with its action; the canvas editor draws
// the bar and runs them.
import type { OverlayValue } from './host';
import type { AnyMachine } from './machines';
import { MeasureContext } from './measure/measureContext';
import { NodeContext } from './node/nodeContext';
import { PenContext } from './pen/penContext';
import { KnifeContext } from './knife/knifeContext';
import { FillAngleContext } from './fillAngle/fillAngleContext';

export interface ContextCommand {
  readonly key: string;
  readonly primary?: boolean;
  readonly danger?: boolean;
  readonly disabled?: boolean;
  run(): void;
}

/** On an appliqué with a run of selected anchors: make it a cover gap, or take the gap away. */
function coverGapCommand(c: NodeContext): ContextCommand[] {
  const run = c.coverRun();
  return run ? [{ key: run.exists ? 'ctxbar.node.coverUngap' : 'ctxbar.node.coverGap', run: () => c.toggleCoverGap() }] : [];
}

export function contextCommands(machine: AnyMachine | null, overlay: OverlayValue): ContextCommand[] {
  const c = machine?.ctx;
  if (c instanceof PenContext) {
    if (!overlay.pen) return [];
    return [
      { key: 'ctxbar.pen.close', primary: true, disabled: c.anchors.length < 3, run: () => c.finish(true) },
      { key: 'ctxbar.pen.finish', disabled: c.anchors.length < 2, run: () => c.finish(false) },
      { key: 'ctxbar.pen.cancel', run: () => machine!.cancel() },
    ];
  }
  if (c instanceof NodeContext) {
    const connect = c.connectable();
    const none = !c.hasNodes();
    return [
      { key: 'ctxbar.node.smooth', disabled: none, run: () => c.toggleSelected() },
      { key: 'ctxbar.node.connect', disabled: !connect, run: () => connect && c.host.store.connectNodes(connect[0], connect[1]) },
      { key: 'ctxbar.node.open', run: () => c.openSelected() },
      { key: 'ctxbar.node.delete', danger: true, disabled: none, run: () => c.deleteSelected() },
      ...coverGapCommand(c),
    ];
  }
  if (c instanceof FillAngleContext) return overlay.guides.length ? [{ key: 'ctxbar.fillAngle.cancel', run: () => machine!.cancel() }] : [];
  if (c instanceof KnifeContext) return overlay.knife ? [{ key: 'ctxbar.knife.cancel', run: () => machine!.cancel() }] : [];
  if (c instanceof MeasureContext) return overlay.measure ? [{ key: 'ctxbar.measure.clear', danger: true, run: () => c.clear() }] : [];
  return [];
}
