// The shape every canvas tool shares: a tool is a small state machine whose
// states each handle only their own events and answer the next state's id.
// The canvas editor turns browser events into `ToolPointer` and `ToolKey`
// values (design millimetres, stage pixels, modifiers), so the tools run the
// same in the window and in tests.
//
//   const machine = new ToolMachine(selectTool, selectTool.context(host));
//   machine.pointerDown(press);   // machine.path === 'select.pointing'
import type { Point } from '../../document/model';

export interface ToolPointer {
  /** Design millimetres. */
  readonly mm: Point;
  /** Unrotated stage pixels. */
  readonly px: Point;
  readonly shift: boolean;
  readonly alt: boolean;
  /** Shift or the platform's command key: adds to a selection. */
  readonly add: boolean;
  readonly button: number;
  readonly pointerType: 'mouse' | 'pen' | 'touch';
  /** 0..1; 0.5 where the device has none. */
  readonly pressure: number;
  /** Every pointer sample since the last move the tool saw (coalesced events included), oldest first. */
  readonly trail?: readonly { readonly mm: Point; readonly pressure: number }[];
}

export interface ToolKey {
  readonly key: string;
  readonly shift: boolean;
  readonly alt: boolean;
  readonly add: boolean;
}

/** A state's answer: the next state's id, or nothing to stay. Key handlers answer true when they used the key. */
export type Next = string | void;

export interface ToolState<C> {
  readonly id: string;
  onEnter?(c: C): void;
  onPointerDown?(c: C, e: ToolPointer): Next;
  onPointerMove?(c: C, e: ToolPointer): Next;
  onPointerUp?(c: C, e: ToolPointer): Next;
  onKeyDown?(c: C, k: ToolKey): Next | boolean;
  /** Escape, a tool or tab change, a lost pointer: back to a resting state, dropping drafts. */
  onCancel?(c: C): Next;
}

export interface ToolDefinition<C> {
  readonly id: string;
  readonly initial: string;
  readonly states: readonly ToolState<C>[];
}

/** Runs one tool: dispatches events to the current state and follows the ids it answers. */
export class ToolMachine<C> {
  private current: ToolState<C>;
  private readonly byId: Map<string, ToolState<C>>;

  constructor(
    readonly tool: ToolDefinition<C>,
    readonly ctx: C,
  ) {
    this.byId = new Map(tool.states.map((s) => [s.id, s]));
    this.current = this.state(tool.initial);
  }

  /** "tool.state", for tests and the stage's cursor. */
  get path(): string {
    return `${this.tool.id}.${this.current.id}`;
  }

  get stateId(): string {
    return this.current.id;
  }

  pointerDown(e: ToolPointer): void {
    this.go(this.current.onPointerDown?.(this.ctx, e));
  }
  pointerMove(e: ToolPointer): void {
    this.go(this.current.onPointerMove?.(this.ctx, e));
  }
  pointerUp(e: ToolPointer): void {
    this.go(this.current.onPointerUp?.(this.ctx, e));
  }
  /** Whether the state used the key. */
  keyDown(k: ToolKey): boolean {
    const answer = this.current.onKeyDown?.(this.ctx, k);
    if (typeof answer === 'string') this.go(answer);
    return answer !== undefined && answer !== false;
  }
  cancel(): void {
    this.go(this.current.onCancel?.(this.ctx) ?? this.tool.initial);
  }

  private state(id: string): ToolState<C> {
    const s = this.byId.get(id);
    if (!s) throw new Error(`tool ${this.tool.id} has no state "${id}"`);
    return s;
  }
  private go(next: Next): void {
    if (!next || next === this.current.id) return;
    this.current = this.state(next);
    this.current.onEnter?.(this.ctx);
  }
}
