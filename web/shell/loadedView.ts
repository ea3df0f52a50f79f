// What start-up hands the root to show: the application or the manual, with its props.
import type { Component } from 'svelte';

export interface LoadedView {
  readonly component: Component<any>;
  readonly props: Record<string, unknown>;
  /** Classes of a frame element to show the view in (the manual has no application frame of its own). */
  readonly frame?: string;
}
