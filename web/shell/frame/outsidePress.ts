// Closing a popup (a menu, a flyout) on a press outside it or on Escape.
//
//   $effect(() => (open ? closeOnOutsidePress((t) => root.contains(t), () => (open = false)) : undefined));

export function closeOnOutsidePress(inside: (target: Element) => boolean, close: () => void, target: Window = window): () => void {
  const onPress = (e: PointerEvent) => {
    if (!(e.target instanceof Element) || !inside(e.target)) close();
  };
  const onKey = (e: KeyboardEvent) => {
    if (e.key === 'Escape') close();
  };
  target.addEventListener('pointerdown', onPress, true);
  target.addEventListener('keydown', onKey);
  return () => {
    target.removeEventListener('pointerdown', onPress, true);
    target.removeEventListener('keydown', onKey);
  };
}
