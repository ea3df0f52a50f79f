// The design checks' latest finding for the rail's check button: the
// number of problems the checks panel found for one project value. The
// button shows it only while the project is still that value, so an edit
// made since leaves it neutral until the checks run again.
//
//   publishCheckCount(project, problems.length);   // from the checks panel
//   checkBadge(project, $checkFindings);            // 'is-ok', 'is-warn' or null
import { writable } from 'svelte/store';
import type { Project } from '../../document/model';

export interface CheckFinding {
  readonly project: Project;
  readonly count: number;
}

const findings = writable<CheckFinding | null>(null);
export const checkFindings = { subscribe: findings.subscribe };

/** The checks' count for a project value; null while they have no answer. */
export function publishCheckCount(project: Project, count: number | null): void {
  findings.set(count === null ? null : { project, count });
}

/** The check button's state for the current project: ok, warn with the count, or none while unknown. */
export function checkBadge(project: Project, finding: CheckFinding | null): { state: 'is-ok' } | { state: 'is-warn'; count: number } | null {
  if (!finding || finding.project !== project) return null;
  return finding.count === 0 ? { state: 'is-ok' } : { state: 'is-warn', count: finding.count };
}
