// The fill guide rows' rules: the warning a bound guide shows when it cannot
// steer its fill, and the guide curve derived from the fill's own outline
// as a new object, or the key of the refusal.
//
//   guideWarning(fill, guide);             // { key: 'fillGuide.errCorner', values: { deg: 40 } } or null
//   derivedGuide(fill, 'Direction of Leaf', id);   // { object } or { refusal: 'fillGuide.refuse.round' }
import type { DesignObject } from '../../document/model';
import { checkFillGuide, deriveFillGuide, type GuideIssue } from '../../document/paths/fillGuides';
import { flattenPath } from '../../document/paths/paths';

export interface Message {
  readonly key: string;
  readonly values?: Readonly<Record<string, string | number>>;
}

const oneDecimal = (v: number) => Math.round(v * 10) / 10;

function issueMessage(issue: GuideIssue): Message {
  switch (issue.kind) {
    case 'closed':
      return { key: 'fillGuide.errClosed' };
    case 'tooShort':
      return { key: 'fillGuide.errShort' };
    case 'corner':
      return { key: 'fillGuide.errCorner', values: { deg: Math.round(issue.angleDeg) } };
    case 'tight':
      return { key: 'fillGuide.errTight', values: { r: oneDecimal(issue.radiusMm), d: oneDecimal(issue.reachMm) } };
  }
}

/** Why the bound guide object cannot steer the fill, or null when it can. */
export function guideWarning(fill: DesignObject, guide: DesignObject): Message | null {
  const issue = checkFillGuide(flattenPath(fill.path, 0.2), guide.path);
  return issue ? issueMessage(issue) : null;
}

/** A guide curve won from the fill's outline (flattened at 0.2 mm), as an object of mode "none", or the refusal's key. */
export function derivedGuide(fill: DesignObject, name: string, id: string): { object: DesignObject } | { refusal: string } {
  const derived = deriveFillGuide(flattenPath(fill.path, 0.2));
  if (!derived.ok) return { refusal: `fillGuide.refuse.${derived.reason}` };
  return { object: { id, name, colorId: fill.colorId, path: derived.path, params: { mode: 'none' }, visible: true, locked: false } };
}
