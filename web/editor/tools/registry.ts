// The canvas tools the application frame offers: each tool's id (the project
// store's `activeTool`), the keys that choose it and its label's translation
// key. The frame's tool rail and shortcuts read this list; the canvas editor
// runs the tool whose id is active.
export interface ToolEntry {
  readonly id: string;
  /** Keys that choose the tool, as `KeyboardEvent.key` (letters in lower case); empty when only the rail does. */
  readonly keys: readonly string[];
  readonly labelKey: string;
}

export const TOOL_REGISTRY: readonly ToolEntry[] = [
  { id: 'select', keys: ['1'], labelKey: 'tool.select' },
  { id: 'node', keys: ['2'], labelKey: 'tool.node' },
  { id: 'pen', keys: ['3'], labelKey: 'tool.pen' },
  { id: 'line', keys: ['4'], labelKey: 'tool.line' },
  { id: 'rect', keys: ['5'], labelKey: 'tool.rect' },
  { id: 'ellipse', keys: ['6'], labelKey: 'tool.ellipse' },
  { id: 'pan', keys: ['7'], labelKey: 'tool.pan' },
  { id: 'text', keys: ['8', 't'], labelKey: 'tool.text' },
  { id: 'knife', keys: ['9', 'k'], labelKey: 'tool.knife' },
  { id: 'measure', keys: ['m'], labelKey: 'tool.measure' },
  { id: 'eyedropper', keys: ['i'], labelKey: 'tool.eyedropper' },
  { id: 'freehand', keys: ['p'], labelKey: 'tool.freehand' },
  { id: 'shape', keys: [], labelKey: 'tool.shape' },
  { id: 'fillAngle', keys: [], labelKey: 'fillAngle.sectionTitle' },
];

/** The tool a key chooses (no modifier keys held), or null. */
export function toolForKey(key: string): string | null {
  const k = key.length === 1 ? key.toLowerCase() : key;
  return TOOL_REGISTRY.find((t) => t.keys.includes(k))?.id ?? null;
}
