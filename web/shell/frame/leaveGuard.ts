// The leave-page question: while any tab holds unsaved work, closing the
// window (or reloading the page) asks first. The native window routes its
// close button through the page for this.
//
//   const remove = installLeaveGuard(() => store.anyDirty());

export function installLeaveGuard(hasUnsavedWork: () => boolean, target: Window = window): () => void {
  const onBeforeUnload = (e: BeforeUnloadEvent) => {
    if (!hasUnsavedWork()) return;
    e.preventDefault();
    // Older engines ask only when a return value is set.
    e.returnValue = '';
  };
  target.addEventListener('beforeunload', onBeforeUnload);
  return () => target.removeEventListener('beforeunload', onBeforeUnload);
}
