// The stitch-out stage's store: whether the stage replaces the canvas
// editor, how it draws the design (look, background, overlays), where the
// playback stands, and the recording's format, length and progress. The
// film panel and the stage read and write it; the recorder reads it.
//
//   stageState.setActive(true);              // the stage replaces the canvas
//   stageState.set({ look: 'line', durationS: 20 });
//   stageState.setImage(dataUrl);            // the background becomes that photo
import { writable } from 'svelte/store';

export type FilmLook = 'thread' | 'line';
export type BackgroundKind = 'color' | 'fabric' | 'image';
export type FabricKind = 'smooth' | 'waffle' | 'teddy';
export type FilmFormat = '1:1' | '4:5' | '9:16' | '16:9' | 'motif' | 'hoop';

export const FILM_FORMATS: readonly FilmFormat[] = ['1:1', '4:5', '9:16', '16:9', 'motif', 'hoop'];
export const FILM_DURATIONS_S = [20, 45, 90] as const;
export const FABRIC_KINDS: readonly FabricKind[] = ['smooth', 'waffle', 'teddy'];

export const DARK_STAGE = '#1b1f27';
export const LIGHT_STAGE = '#e1e3e8';

export interface StageStateValue {
  readonly stageActive: boolean;
  readonly look: FilmLook;
  readonly bgKind: BackgroundKind;
  readonly bgColor: string;
  /** Set once the user picked a colour: the background no longer follows the dark-canvas switch. */
  readonly customBgColor: boolean;
  readonly fabric: FabricKind;
  readonly fabricHex: string;
  readonly imageDataUrl: string | null;
  readonly imageOpacity: number;
  readonly showHoop: boolean;
  readonly showJumps: boolean;
  readonly playing: boolean;
  readonly index: number;
  readonly speedIdx: number;
  readonly format: FilmFormat;
  readonly durationS: number;
  readonly exporting: boolean;
  readonly exportProgress: number;
}

export const initialStage = (darkCanvas: boolean): StageStateValue => ({
  stageActive: false,
  look: 'thread',
  bgKind: 'color',
  bgColor: darkCanvas ? DARK_STAGE : LIGHT_STAGE,
  customBgColor: false,
  fabric: 'smooth',
  fabricHex: '#c4b8a8',
  imageDataUrl: null,
  imageOpacity: 1,
  showHoop: true,
  showJumps: false,
  playing: false,
  index: 0,
  speedIdx: 1,
  format: '1:1',
  durationS: 45,
  exporting: false,
  exportProgress: 0,
});

export type StagePatch = Partial<Omit<StageStateValue, 'stageActive' | 'customBgColor' | 'bgColor' | 'imageDataUrl'>>;

export function createStageState(darkCanvas = false) {
  const store = writable(initialStage(darkCanvas));
  let value = initialStage(darkCanvas);
  store.subscribe((v) => (value = v));
  const update = (patch: Partial<StageStateValue>) => store.update((v) => ({ ...v, ...patch }));

  return {
    subscribe: store.subscribe,
    get: () => value,
    /** Turning the stage off also stops playing. */
    setActive: (on: boolean) => value.stageActive !== on && update(on ? { stageActive: true } : { stageActive: false, playing: false }),
    set: (patch: StagePatch) => update(patch),
    /** A colour the user picked: kept from now on, whatever the dark-canvas switch says. */
    pickBgColor: (hex: string) => update({ bgColor: hex, customBgColor: true }),
    /** The dark-canvas switch: the background follows it until the user picked a colour. */
    followCanvas: (dark: boolean) => value.customBgColor || update({ bgColor: dark ? DARK_STAGE : LIGHT_STAGE }),
    /** A photo makes the background that photo; clearing it returns to the plain colour. */
    setImage: (dataUrl: string | null) => update({ imageDataUrl: dataUrl, bgKind: dataUrl ? 'image' : 'color' }),
  };
}

export type StageState = ReturnType<typeof createStageState>;

/** The page's one stage store. */
export const stageState = createStageState();
