// The preview renderers draw into a recording context: what they fill and stroke.
import { describe, expect, it } from 'vitest';
import { drawProject, drawStitchBlocks, projectPreview, type PreviewContext } from './previews';
import { projectWith, square } from './testing/fixtures';

function recorder() {
  const calls: string[] = [];
  const ctx = new Proxy({} as Record<string, unknown>, {
    get:
      (_, name: string) =>
      (...args: unknown[]) =>
        void calls.push(`${name}${name === 'fillRect' ? `:${args.join(',')}` : ''}`),
    set: (_, name: string, value) => (calls.push(`${name}=${String(value)}`), true),
  }) as unknown as PreviewContext;
  return { ctx, calls, drawn: () => calls.filter((c) => c === 'fill' || c === 'stroke').length };
}

const palette = [{ id: 'c', hex: '#ff0000', name: 'Red' }];

describe('the project renderer', () => {
  it('fills a white square and draws each shown object in its colour', () => {
    const { ctx, calls, drawn } = recorder();
    const project = projectWith([square('a', 0, 0, 10, { colorId: 'c' }), square('b', 20, 0, 10, { colorId: 'missing' })]);
    expect(drawProject(ctx, project.objects, palette, 256)).toBe(true);
    expect(calls.slice(0, 3)).toEqual(['setTransform', 'fillStyle=#ffffff', 'fillRect:0,0,256,256']);
    expect(drawn()).toBe(2);
    expect(calls).toContain('fillStyle=#ff0000');
    expect(calls).toContain('fillStyle=#000000');
  });

  it('stays white for hidden objects and registration marks', () => {
    const { ctx, drawn } = recorder();
    const objects = [square('a', 0, 0, 10, { visible: false }), square('b', 0, 0, 10, { registration: true })];
    expect(drawProject(ctx, objects, palette, 100)).toBe(true);
    expect(drawn()).toBe(0);
  });

  it('answers nothing without a drawing surface', () => {
    expect(projectPreview([], palette)).toBeNull();
  });
});

describe('the stitch renderer', () => {
  it('stays white for blocks of jumps only and lifts the pen at every other command', () => {
    const jumps = recorder();
    drawStitchBlocks(
      jumps.ctx,
      [
        {
          hex: '#00ff00',
          stitches: [
            { x: 0, y: 0, cmd: 'jump' },
            { x: 5, y: 5, cmd: 'jump' },
          ],
        },
      ],
      256,
    );
    expect(jumps.drawn()).toBe(0);

    const { ctx, calls } = recorder();
    const s = (x: number, cmd = 'stitch') => ({ x, y: 0, cmd });
    drawStitchBlocks(ctx, [{ hex: '#00ff00', stitches: [s(0), s(1), s(2, 'trim'), s(3), s(4)] }], 256);
    expect(calls.filter((c) => c === 'moveTo' || c === 'lineTo')).toEqual(['moveTo', 'lineTo', 'moveTo', 'lineTo']);
  });
});
