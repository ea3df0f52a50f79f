// A canvas for tests of the stitch view without a DOM: its 2D context
// accepts every call and records nothing.
//
//   const view = new StitchView(fakeCanvas(), deps);

export function fakeCanvas(): HTMLCanvasElement {
  const ctx = new Proxy({}, { get: (_t, k) => (k === 'canvas' ? undefined : () => undefined), set: () => true });
  const doc = { createElement: () => fakeCanvas() };
  return { width: 1, height: 1, getContext: () => ctx, ownerDocument: doc } as unknown as HTMLCanvasElement;
}
