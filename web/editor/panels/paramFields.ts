// The stitch parameters the properties panel shows for each mode, as data:
// every number field's key, label, range, step and digits, and the choices
// and switches, each with the rule that says when it is shown. The panel
// renders these lists; the ranges here are what the editor clamps to (the
// engine still checks every record it is given).
//
//   fieldsOf(params).numbers.map((f) => [f.key, f.range(params)]);
import type { StitchParams } from '../../document/model/params';
import { engineOmitted } from '../../engine/defaults';

type Params = StitchParams & Record<string, unknown>;

/** An info text as translation keys, joined with spaces when shown; an empty list shows none. */
export type InfoKeys = readonly string[];

export interface NumberFieldDef {
  readonly key: string;
  /** The label's key; `labelFor` names another one for some params. */
  readonly label: string;
  readonly labelFor?: (p: Params) => string | undefined;
  readonly range: (p: Params, limits: FieldLimits) => { min: number; max: number; step: number; digits: number };
  readonly unit: '' | 'mm' | '°' | '%';
  /** The value the engine sews with when the record leaves the key out. */
  readonly fallback?: (limits: FieldLimits, p: Params) => number;
  readonly shown?: (p: Params) => boolean;
  readonly info?: (p: Params, limits: FieldLimits) => InfoKeys;
  readonly warning?: (p: Params) => string;
}

export interface ChoiceFieldDef {
  readonly key: string;
  readonly label: string;
  /** The values offered for these params, in menu order. */
  readonly options: (p: Params) => readonly string[];
  readonly optionLabel: (value: string) => string;
  /** The value the engine sews with when the record leaves the key out. */
  readonly fallback: string;
  /** The value the record keeps by leaving the key out. */
  readonly omitted?: string;
  readonly shown?: (p: Params) => boolean;
  readonly info?: (p: Params) => InfoKeys;
  /** Options offered but not choosable for these params. */
  readonly disabled?: (p: Params) => readonly string[];
}

export interface SwitchFieldDef {
  readonly key: string;
  readonly label: string;
  /** The value the record keeps when the switch is off, or on for the keys stored only as false. */
  readonly storedAs: 'trueOnly' | 'falseOnly' | 'boolean';
  readonly shown?: (p: Params) => boolean;
  readonly info?: string;
}

export interface ModeFields {
  readonly numbers: readonly NumberFieldDef[];
  readonly choices: readonly ChoiceFieldDef[];
  readonly switches: readonly SwitchFieldDef[];
}

/** Settings and project state the ranges and infos depend on. */
export interface FieldLimits {
  readonly maxSatinStitchMm?: number;
  readonly runningDynamicStrength: number;
  readonly positionCompensation?: boolean;
}

const fixed =
  (min: number, max: number, step: number, digits = 1) =>
  () => ({ min, max, step, digits });
const is =
  (key: string, ...values: unknown[]) =>
  (p: Params) =>
    values.includes(p[key] ?? undefined);
const not = (f: (p: Params) => boolean) => (p: Params) => !f(p);
const keptWhenUsed = (key: string, base: readonly string[], legacy: readonly string[]) => (p: Params) => [...base, ...legacy.filter((v) => p[key] === v)];

const FILL_PATTERNS = ['standard', 'brick', 'random', 'lanes', 'tile', 'crosshatch', 'contour', 'satin', 'meander', 'chevron'];
const FILL_UNDERLAYS = ['none', 'centerWalk', 'edgeRun', 'zigzag', 'centerZigzag', 'grid'];
const isFoam = (p: Params) => p.foam === true;
const isRope = is('style', 'rope');
const isChain = is('style', 'chain');

const OMITTED = engineOmitted;
const info =
  (...keys: string[]) =>
  () =>
    keys;

const FILL_PATTERN_HINTS: Readonly<Record<string, string>> = {
  random: 'fill.randomHint',
  lanes: 'fill.laneAngleHint',
  crosshatch: 'fill.crosshatchHint',
  satin: 'fill.satinHint',
  meander: 'fill.meanderHint',
  chevron: 'fill.chevronHint',
  contour: 'fill.contourHint',
};
// Patterns whose rows cannot be split into a gradient's two parts.
export const GRADIENT_EXCLUDED_PATTERNS: readonly string[] = ['crosshatch', 'contour', 'satin', 'chevron'];
const hasGradient = (p: Params) => !!p.gradient;

/** The underlay's info: what underlay is, what this one does and, unless none, that it ends up hidden. */
const underlayInfo =
  (satin: boolean) =>
  (p: Params): InfoKeys => {
    const v = shownUnderlay(p, satin);
    const hint = satin && (v === 'zigzag' || v === 'centerZigzag') ? `underlay.satinHint.${v}` : `underlay.hint.${v}`;
    return ['underlay.concept', hint, ...(v === 'none' ? [] : ['underlay.hiddenNote'])];
  };
const shownUnderlay = (p: Params, satin: boolean) => (p.underlay as string | undefined) ?? (satin ? OMITTED.satin.underlay : OMITTED.fill.underlay);

const FILL: ModeFields = {
  choices: [
    {
      key: 'pattern',
      label: 'fill.patternLabel',
      fallback: OMITTED.fill.pattern,
      // "diagonal" and "wave" stay listed only for fills that already use them.
      options: keptWhenUsed('pattern', FILL_PATTERNS, ['diagonal', 'wave']),
      optionLabel: (v) => `fill.pattern.${v}`,
      disabled: (p) => (hasGradient(p) ? GRADIENT_EXCLUDED_PATTERNS : []),
      info: (p) => {
        const hint = FILL_PATTERN_HINTS[(p.pattern as string | undefined) ?? OMITTED.fill.pattern];
        return [...(hint ? [hint] : []), ...(hasGradient(p) ? ['fill.gradientPatternsHint'] : [])];
      },
    },
    {
      key: 'underlay',
      label: 'param.underlay',
      fallback: OMITTED.fill.underlay,
      options: () => FILL_UNDERLAYS,
      optionLabel: (v) => `underlay.${v}`,
      info: underlayInfo(false),
    },
  ],
  numbers: [
    { key: 'angleDeg', label: 'param.angle', unit: '°', range: fixed(0, 180, 1, 0), shown: (p) => angleShown(p) },
    {
      key: 'spacingMm',
      label: 'param.rowSpacing',
      unit: 'mm',
      range: fixed(0.15, 3, 0.01, 2),
      warning: (p) => ((p.spacingMm as number) < 0.2 ? 'param.denseSpacingInfo' : ''),
    },
    {
      key: 'maxStitchLenMm',
      label: 'param.maxStitchLen',
      unit: 'mm',
      range: fixed(1, 5, 0.1),
      shown: not(is('pattern', 'meander')),
      info: (_p, l) => (l.positionCompensation ? ['position.fillLengthHelp'] : []),
    },
    {
      key: 'patternAngleDeg',
      label: 'fill.laneAngle',
      unit: '°',
      range: fixed(8, 172, 5, 0),
      fallback: () => OMITTED.fill.patternAngleDeg,
      shown: is('pattern', 'lanes'),
    },
    {
      key: 'satinSplitMm',
      label: 'fill.satinSplit',
      unit: 'mm',
      info: info('fill.satinSplitHint'),
      shown: is('pattern', 'satin'),
      range: (_p, l) => ({ min: 0, max: l.maxSatinStitchMm ?? 20, step: 0.5, digits: 1 }),
      fallback: (l) => l.maxSatinStitchMm ?? 20,
    },
    { key: 'pullCompMm', label: 'param.pullComp', unit: 'mm', range: fixed(0, 1, 0.05, 2), info: info('pullcomp.hint') },
    {
      key: 'pullCompPct',
      label: 'param.pullCompPct',
      unit: '%',
      range: fixed(0, 15, 0.5),
      fallback: () => OMITTED.fill.pullCompPct,
      shown: not(is('pattern', 'contour')),
    },
  ],
  switches: [
    { key: 'coverThin', label: 'fill.coverThin', storedAs: 'trueOnly', info: 'fill.coverThinHint' },
    { key: 'edgeContour', label: 'fill.edgeContour', storedAs: 'boolean', info: 'fill.edgeContourHint' },
  ],
};

const SATIN: ModeFields = {
  choices: [
    {
      key: 'style',
      label: 'satin.styleLabel',
      fallback: OMITTED.satin.style,
      options: () => ['auto', 'centerline', 'contour'],
      optionLabel: (v) => `satin.style.${v}`,
    },
    // A record without a cap is sewn without caps (new satins are given "auto").
    {
      key: 'cap',
      label: 'satin.capLabel',
      fallback: OMITTED.satin.cap,
      options: () => ['none', 'auto', 'both', 'start', 'end'],
      optionLabel: (v) => `satin.cap.${v}`,
      info: info('satin.capHint'),
    },
    {
      key: 'underlay',
      label: 'param.underlay',
      fallback: OMITTED.satin.underlay,
      shown: not(isFoam),
      options: () => ['none', 'centerWalk', 'zigzag', 'centerZigzag'],
      optionLabel: (v) => `underlay.${v}`,
      info: underlayInfo(true),
    },
  ],
  numbers: [
    { key: 'tiltDeg', label: 'satin.tilt', unit: '°', range: fixed(-60, 60, 5, 0), fallback: () => OMITTED.satin.tiltDeg, info: info('satin.tiltHint') },
    {
      key: 'widthMm',
      label: 'param.width',
      unit: 'mm',
      range: (p) => (isFoam(p) ? { min: 4, max: 7, step: 0.1, digits: 1 } : { min: 1, max: 8, step: 0.1, digits: 1 }),
    },
    {
      key: 'maxStitchLenMm',
      label: 'param.satinMaxStitch',
      unit: 'mm',
      range: fixed(0, 8, 0.1),
      info: info('param.satinMaxStitchHint'),
      fallback: (l) => l.maxSatinStitchMm ?? 8,
    },
    {
      key: 'spacingMm',
      label: 'param.zigzagSpacing',
      unit: 'mm',
      range: (p) => (isFoam(p) ? { min: 0.1, max: 0.15, step: 0.05, digits: 2 } : { min: 0.15, max: 1, step: 0.01, digits: 2 }),
      warning: (p) => ((p.spacingMm as number) < 0.2 ? 'param.satinDenseSpacingInfo' : ''),
    },
  ],
  switches: [{ key: 'foam', label: 'satin.foam', storedAs: 'trueOnly', info: 'satin.foamHint' }],
};

const styleWidthSewn = (p: Params) => (p.styleWidthMm as number | undefined) ?? (isChain(p) ? OMITTED.running.chainStyleWidthMm : OMITTED.running.styleWidthMm);
/** A running style's pitch without `stylePitchMm`: a cross is 1.6 widths long, a chain link one width, a rope's turn fixed. */
function stylePitchSewn(p: Params): number {
  if (isRope(p)) return OMITTED.running.ropeStylePitchMm;
  if (isChain(p)) return styleWidthSewn(p);
  if (is('style', 'cross')(p)) return styleWidthSewn(p) * 1.6;
  return Math.max((p.stitchLenMm as number | undefined) ?? 0, 1.5);
}

const RUNNING: ModeFields = {
  choices: [
    {
      key: 'route',
      label: 'lines.stitching',
      fallback: OMITTED.running.route,
      omitted: OMITTED.running.route,
      info: info('lines.routingHint'),
      options: () => ['contour', 'redwork', 'centerline'],
      optionLabel: (v) => ({ contour: 'lines.single', redwork: 'lines.double', centerline: 'param.runRoute.centerline' })[v]!,
    },
    {
      key: 'style',
      label: 'param.runStyle',
      fallback: OMITTED.running.style,
      info: info('param.runStyleHint'),
      options: keptWhenUsed('style', ['plain', 'bean', 'hand', 'cross'], ['rope', 'chain']),
      optionLabel: (v) => `param.runStyle.${v}`,
    },
  ],
  numbers: [
    { key: 'stitchLenMm', label: 'param.stitchLen', unit: 'mm', range: fixed(1, 5, 0.1) },
    {
      key: 'dynamicStrength',
      label: 'param.runningDynamic',
      unit: '',
      range: fixed(0, 10, 1, 0),
      fallback: (l) => l.runningDynamicStrength,
      info: info('param.runningDynamicHint'),
    },
    {
      key: 'redworkGapMm',
      label: 'redwork.gap',
      unit: 'mm',
      range: fixed(0, 1, 0.05, 2),
      fallback: () => OMITTED.running.redworkGapMm,
      shown: is('route', 'redwork'),
      info: info('redwork.gapHint', 'redwork.paramsHint'),
    },
    {
      key: 'handStrength',
      label: 'param.handStrength',
      unit: '',
      range: fixed(0, 1, 0.1),
      fallback: () => OMITTED.running.handStrength,
      shown: is('style', 'hand'),
      info: info('param.handStrengthHint'),
    },
    {
      key: 'styleWidthMm',
      label: 'param.styleWidth',
      unit: 'mm',
      shown: is('style', 'cross', 'rope', 'chain'),
      fallback: (_l, p) => styleWidthSewn(p),
      range: (p) => (isChain(p) ? { min: 0.3, max: 1.5, step: 0.1, digits: 1 } : { min: 0.8, max: 8, step: 0.1, digits: 1 }),
    },
    {
      key: 'stylePitchMm',
      label: 'param.stylePitch',
      labelFor: (p) => (isRope(p) ? 'param.styleAdvance' : undefined),
      unit: 'mm',
      shown: is('style', 'cross', 'rope', 'chain'),
      fallback: (_l, p) => stylePitchSewn(p),
      info: (p) => [isRope(p) ? 'param.styleAdvanceHint' : 'param.stylePitchHint'],
      range: (p) => (isRope(p) ? { min: 0.2, max: 0.5, step: 0.05, digits: 2 } : { min: 0.2, max: 12, step: 0.1, digits: 1 }),
    },
  ],
  switches: [{ key: 'basting', label: 'param.basting', storedAs: 'trueOnly', info: 'param.bastingHint' }],
};

const QUILT: ModeFields = {
  choices: [],
  numbers: [
    { key: 'sizeMm', label: 'quilt.size', unit: 'mm', range: fixed(1, 100, 0.5) },
    { key: 'angleDeg', label: 'param.angle', unit: '°', range: fixed(0, 180, 1, 0) },
    { key: 'stitchLenMm', label: 'param.stitchLen', unit: 'mm', range: fixed(1, 5, 0.1) },
  ],
  switches: [],
};

const satinCover = is('coverStitch', 'satin');
const runningCover = is('coverStitch', 'running');
const APPLIQUE: ModeFields = {
  choices: [
    {
      key: 'coverStitch',
      label: 'param.coverStitch',
      fallback: OMITTED.applique.coverStitch,
      options: () => ['satin', 'running', 'none'],
      optionLabel: (v) => ({ satin: 'param.coverSatin', running: 'param.coverRunning', none: 'param.coverNone' })[v]!,
    },
    {
      key: 'fabric',
      label: 'param.fabricTexture',
      fallback: OMITTED.applique.fabric,
      options: () => ['smooth', 'teddy', 'waffle'],
      optionLabel: (v) => `fabric.${v}`,
    },
  ],
  numbers: [
    { key: 'placementStitchLenMm', label: 'param.placementLen', unit: 'mm', range: fixed(1, 5, 0.1) },
    { key: 'tackStitchLenMm', label: 'param.tackLen', unit: 'mm', range: fixed(1, 5, 0.1) },
    { key: 'coverWidthMm', label: 'param.coverWidth', unit: 'mm', range: fixed(1.5, 6, 0.1), shown: satinCover },
    { key: 'coverSpacingMm', label: 'param.coverSpacing', unit: 'mm', range: fixed(0.2, 1, 0.01, 2), shown: satinCover },
    { key: 'coverRunStitchLenMm', label: 'param.coverRunLen', unit: 'mm', range: fixed(1, 5, 0.1), shown: runningCover },
  ],
  switches: [
    { key: 'coverRunBean', label: 'param.bean', storedAs: 'boolean', shown: runningCover },
    { key: 'isPatch', label: 'patch.isPatchLabel', storedAs: 'trueOnly', info: 'patch.isPatchHint' },
  ],
};

const MANUAL: ModeFields = {
  choices: [],
  numbers: [],
  switches: [
    { key: 'tie', label: 'manual.tie', storedAs: 'falseOnly', info: 'manual.tieHint' },
    { key: 'splitLong', label: 'manual.splitLong', storedAs: 'falseOnly', info: 'manual.splitLongHint' },
  ],
};

const NONE: ModeFields = { choices: [], numbers: [], switches: [] };

export const FIELDS_BY_MODE: Readonly<Record<StitchParams['mode'], ModeFields>> = {
  fill: FILL,
  satin: SATIN,
  running: RUNNING,
  quilt: QUILT,
  applique: APPLIQUE,
  manual: MANUAL,
  none: NONE,
  // The in-the-hoop panel is a workflow panel of its own.
  ith: NONE,
};

export const fieldsOf = (params: StitchParams): ModeFields => FIELDS_BY_MODE[params.mode];

/** The switch's state as the record keeps it: some keys are stored only when on, some only when off. */
export function switchValue(field: SwitchFieldDef, params: StitchParams): boolean {
  const v = (params as Params)[field.key];
  return field.storedAs === 'falseOnly' ? v !== false : v === true;
}

/** The params with one value set; a value the record keeps by leaving its key out drops the key. */
export function withValue(params: StitchParams, key: string, value: unknown, field?: SwitchFieldDef | ChoiceFieldDef): StitchParams {
  const absent =
    field &&
    ('storedAs' in field ? (field.storedAs === 'trueOnly' && value === false) || (field.storedAs === 'falseOnly' && value === true) : field.omitted === value);
  const { [key]: _old, ...rest } = params as Params;
  return (absent ? rest : { ...rest, [key]: value }) as unknown as StitchParams;
}

/** The choice a panel shows: the stored value, or the one the engine sews with when the key is left out. */
export function shownChoice(field: ChoiceFieldDef, params: StitchParams): string {
  return ((params as Params)[field.key] as string | undefined) ?? field.fallback;
}

/**
 * The number a panel shows: the stored value, or the one the engine sews with, or the range's start;
 * kept within the field's range (a satin split stored above the satin setting shows the setting).
 */
export function shownNumber(field: NumberFieldDef, params: StitchParams, limits: FieldLimits): number {
  const p = params as Params;
  const range = field.range(p, limits);
  const value = (p[field.key] as number | undefined) ?? field.fallback?.(limits, p) ?? range.min;
  return Math.min(range.max, Math.max(range.min, value));
}

/** The label key a field shows for these params. */
export const labelOf = (field: NumberFieldDef, params: StitchParams): string => field.labelFor?.(params as Params) ?? field.label;

/** The angle and its dial are hidden for contour fills and while a fill guide is bound (the guide sets the rows). */
export const angleShown = (p: StitchParams): boolean => {
  const q = p as Params;
  return q.pattern !== 'contour' && !q.guidePathId && !q.guideCurve;
};
