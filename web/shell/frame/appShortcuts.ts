// The application's keyboard shortcuts: the shortcuts dialog, undo and
// redo, the selection's clipboard and grouping, and the tool keys. Keys
// typed into fields, or pressed while a modal dialog, the start-up screen or
// the colour picker is up, are left alone.
//
//   const remove = installAppShortcuts({ openText, openShortcuts, ... });

import { toolForKey } from '../../editor/tools/registry';

export type ShortcutAction =
  | {
      readonly kind:
        'shortcuts' | 'undo' | 'redo' | 'text' | 'group' | 'ungroup' | 'copy' | 'cut' | 'duplicate' | 'paste' | 'selectAll' | 'clearSelection' | 'delete';
    }
  | { readonly kind: 'tool'; readonly tool: string };

export interface ShortcutContext {
  readonly filmActive: boolean;
  readonly tool: string;
  readonly hasSelection: boolean;
  readonly canPaste: boolean;
}

type KeyLike = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'repeat'>;

/** What a key press does in the editor, or null when it is not a shortcut. */
export function shortcutFor(e: KeyLike, ctx: ShortcutContext): ShortcutAction | null {
  const key = e.key.length === 1 ? e.key.toLowerCase() : e.key;
  const mod = e.ctrlKey || e.metaKey;
  if (e.key === '?' && !e.repeat) return { kind: 'shortcuts' };
  if (mod && key === 'z' && !e.shiftKey) return { kind: 'undo' };
  if (mod && (key === 'y' || (key === 'z' && e.shiftKey))) return { kind: 'redo' };
  if (ctx.filmActive) return null;
  if (mod) {
    if (key === 'g') return { kind: e.shiftKey ? 'ungroup' : 'group' };
    if (key === 'c' && ctx.hasSelection) return { kind: 'copy' };
    if (key === 'x' && ctx.hasSelection) return { kind: 'cut' };
    if (key === 'd' && ctx.hasSelection) return { kind: 'duplicate' };
    if (key === 'v' && ctx.canPaste) return { kind: 'paste' };
    if (key === 'a') return { kind: 'selectAll' };
    return null;
  }
  if (e.altKey) return null;
  if (key === 'Escape' && ctx.tool === 'select') return { kind: 'clearSelection' };
  if ((key === 'Delete' || key === 'Backspace') && ctx.tool === 'select' && ctx.hasSelection) return { kind: 'delete' };
  if (e.repeat) return null;
  const tool = toolForKey(key);
  if (tool === 'text') return { kind: 'text' };
  return tool ? { kind: 'tool', tool } : null;
}

/** Whether the key's target or the page's state keeps the shortcuts off. */
export function shortcutsBlocked(target: EventTarget | null, doc: Document = document): boolean {
  if (target instanceof HTMLElement && (target.closest('input, textarea, select') || target.isContentEditable)) return true;
  return doc.querySelector('.modal-backdrop, .startup-screen, .colorpick') !== null;
}

export function installAppShortcuts(context: () => ShortcutContext | null, run: (action: ShortcutAction) => void, target: Window = window): () => void {
  const onKey = (e: KeyboardEvent) => {
    // The canvas editor may have taken the key already (undo inside a tool's draft, a tool's own keys).
    if (e.defaultPrevented || shortcutsBlocked(e.target)) return;
    const ctx = context();
    if (!ctx) return;
    const action = shortcutFor(e, ctx);
    if (!action) return;
    e.preventDefault();
    run(action);
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}
