// What start-up hands the root to show: the application or the manual, with its props.
import type { Component } from 'svelte';

export interface LoadedView {
  readonly component: Component<any>;
  readonly props: Record<string, unknown>;
}
