// The stack of open modal dialogs. Only the topmost dialog handles keys;
// when a dialog goes, the focus returns to where it was before it opened.
//
//   const entry = openDialogEntry(dialogElement);
//   if (isTopDialog(entry)) ...;
//   closeDialogEntry(entry);   // gives the focus back

export interface DialogEntry {
  readonly element: HTMLElement;
  readonly returnFocus: HTMLElement | null;
}

const stack: DialogEntry[] = [];

export function openDialogEntry(element: HTMLElement, active: Element | null = globalThis.document?.activeElement ?? null): DialogEntry {
  const entry: DialogEntry = { element, returnFocus: active instanceof HTMLElement ? active : null };
  stack.push(entry);
  return entry;
}

export const isTopDialog = (entry: DialogEntry) => stack[stack.length - 1] === entry;

export const openDialogCount = () => stack.length;

export function closeDialogEntry(entry: DialogEntry): void {
  const at = stack.indexOf(entry);
  if (at < 0) return;
  stack.splice(at, 1);
  if (entry.returnFocus?.isConnected) entry.returnFocus.focus();
}

// An element with tabindex -1 (the header's confirm mark, say) takes the focus only when clicked, never by Tab.
const FOCUSABLE = ['a[href]', 'button:not(:disabled)', 'input:not(:disabled)', 'textarea:not(:disabled)', 'select:not(:disabled)', '[tabindex]']
  .map((s) => `${s}:not([tabindex="-1"])`)
  .join(', ');

/** The focusable elements inside `root` that are shown, in document order. */
export function focusableIn(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.getClientRects().length > 0);
}

/** Where the focus goes when a dialog opens: the first text field, select or text area, else the first focusable element. */
export function initialFocus(root: HTMLElement): HTMLElement | null {
  const all = focusableIn(root);
  return all.find((el) => el.matches('input:not([type=checkbox]):not([type=radio]), textarea, select')) ?? all[0] ?? null;
}

/**
 * Whether the key is Tab or Shift+Tab. WebKitGTK names Shift+Tab's key
 * "Unidentified" (its key symbol is ISO_Left_Tab); its code is "Tab".
 */
export const isTabKey = (e: Pick<KeyboardEvent, 'key' | 'code'>) => e.key === 'Tab' || e.code === 'Tab';

/** The element Tab (or Shift+Tab) moves to, cycling inside the dialog; null when nothing can take the focus. */
export function nextFocus(root: HTMLElement, current: Element | null, backwards: boolean): HTMLElement | null {
  const all = focusableIn(root);
  if (all.length === 0) return null;
  const at = current instanceof HTMLElement ? all.indexOf(current) : -1;
  const step = backwards ? -1 : 1;
  const from = at < 0 ? (backwards ? 0 : -1) : at;
  return all[(from + step + all.length) % all.length]!;
}
