import { describe, expect, it, vi } from 'vitest';
import type { Stitch } from '../../engine/plan';
import { animateWhilePlaying, COLOR_NOTICE_MS, StitchPlayer } from './player';

const plan = (cmds: Stitch['cmd'][]) => ({
  stitches: cmds.map((cmd, i) => ({ x: i, y: 0, cmd })),
  threadOrder: [
    { id: 'a', hex: '#ff0000', name: 'Rot' },
    { id: 'b', hex: '#0000ff', name: 'Blau' },
  ],
  stopHints: [],
});
const many = (n: number, cmd: Stitch['cmd'] = 'stitch') => Array.from({ length: n }, () => cmd);

/** A player on its plan, started at t = 0, with a clock the test moves. */
function playing(cmds: Stitch['cmd'][], speed: 1 | 4 | 16 = 1) {
  const player = new StitchPlayer();
  player.setPlan(plan(cmds));
  player.setSpeed(speed);
  let now = 0;
  player.play(now);
  return { player, advance: (ms: number) => player.tick((now += ms)) };
}

describe('stitch player', () => {
  it('halts after drawing the first command when it is a stop, and resumes past it', () => {
    const { player, advance } = playing(['stop', ...many(10)]);
    advance(1000);
    expect(player.state).toMatchObject({ i: 1, playing: false, stopNotice: { messageKey: 'preview.stopGeneric' } });
    player.play(1000);
    player.tick(1040);
    expect(player.state).toMatchObject({ i: 2, playing: true, stopNotice: null });
  });

  it('advances many stitches per frame at 16x but never past a stop or the end', () => {
    const { player, advance } = playing([...many(50), 'stop', ...many(500)], 16);
    advance(100); // 40 stitches
    expect(player.state.i).toBe(40);
    advance(1000);
    expect(player.state).toMatchObject({ i: 51, playing: false });
    player.play(0);
    player.tick(10_000);
    expect(player.state).toMatchObject({ i: 551, playing: false });
    player.play(0);
    expect(player.state.i).toBe(0);
  });

  it('announces the thread after a colour change for 1.6 s', () => {
    const { player, advance } = playing([...many(3), 'colorChange', 'jump', ...many(100)]);
    advance(200); // 5 commands: past the change
    expect(player.state.colorNotice).toEqual({ name: 'Blau', hex: '#0000ff', until: 200 + COLOR_NOTICE_MS });
    advance(COLOR_NOTICE_MS - 1);
    expect(player.state.colorNotice).not.toBeNull();
    advance(1);
    expect(player.state.colorNotice).toBeNull();
  });

  it('lets the colour notice expire when playback ends or pauses right after the change', () => {
    // Animation frames from a queue the test runs, 100 ms apart.
    const frames: FrameRequestCallback[] = [];
    vi.stubGlobal('requestAnimationFrame', (f: FrameRequestCallback) => frames.push(f));
    vi.stubGlobal('cancelAnimationFrame', () => {});
    try {
      for (const stopsBy of ['end', 'pause'] as const) {
        const player = new StitchPlayer();
        player.setPlan(plan([...many(3), 'colorChange', ...many(stopsBy === 'end' ? 2 : 100)]));
        player.play(0);
        animateWhilePlaying(player);
        let now = 0;
        for (let k = 0; k < 40 && frames.length > 0; k++) {
          frames.shift()!((now += 100));
          if (stopsBy === 'pause' && now === 200) player.pause();
        }
        expect(player.state).toMatchObject({ playing: false, colorNotice: null });
        expect(now).toBeLessThan(200 + COLOR_NOTICE_MS + 200);
      }
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('steps to runs of jumps, staying at 0 before the first and going to the end after the last', () => {
    const player = new StitchPlayer();
    player.setPlan(plan(['stitch', 'jump', 'jump', 'stitch', 'stitch', 'jump', 'stitch']));
    player.previousJump();
    expect(player.state.i).toBe(0);
    const visits: number[] = [];
    for (let k = 0; k < 3; k++) {
      player.nextJump();
      visits.push(player.state.i);
    }
    expect(visits).toEqual([1, 5, 7]);
    player.previousJump();
    player.previousJump();
    expect(player.state.i).toBe(1);
    player.stepBack();
    player.stepBack();
    expect(player.state.i).toBe(0);
  });
});
