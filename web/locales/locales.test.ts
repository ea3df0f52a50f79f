// Checks the translation tables against the key list: every language has
// exactly the listed keys, module by module; every text keeps the English
// text's placeholders and the typography of its language; every key that code
// composes from a value and every error code of the native commands has a text.
//
// German and English must be complete. Another language is checked as soon as
// its folder exists, and then just as strictly.
import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { localeCodes, localeNames, moduleTables, translations, type LocaleCode } from '.';

const readJson = (name: string) => JSON.parse(readFileSync(new URL(name, import.meta.url), 'utf8'));

const keyList: Record<string, string[]> = readJson('./key-list.json');
const nativeErrors: {
  lookedUp: string[];
  mapped: Record<string, string>;
  neverShown: string[];
} = readJson('./native-error-codes.json');

const listedKeys = new Set(Object.values(keyList).flat());
const requiredLocales: LocaleCode[] = ['de', 'en'];
const presentLocales = localeCodes.filter((code) => requiredLocales.includes(code) || Object.keys(moduleTables[code]).length > 0);

// Keys that code builds from a prefix and a value; each value must have its text.
const composedFamilies: { name: string; keys: string[] }[] = [
  {
    name: 'stage of a failed computation',
    keys: [
      'validation',
      'position-compensation',
      'fill',
      'satin',
      'running',
      'redwork',
      'quilt',
      'applique',
      'font',
      'ith-validation',
      'ith-placement',
      'ith-front',
      'ith-seam',
      'ith-motif',
      'ith-parts',
      'stitch-plan',
      'canvas',
      'counts',
      'footprints',
      'density',
      'check',
      'export',
      'worker',
    ].map((stage) => `compute.stage.${stage}`),
  },
  {
    name: 'message of a computation error',
    keys: [
      ...['settings', 'multihoop', 'deformation', 'satin', 'tooLarge'].map((c) => `position.error.${c}`),
      ...[
        'closed',
        'frontOffset',
        'allowance',
        'allowanceLimit',
        'opening',
        'references',
        'motifsMissing',
        'motifOutside',
        'motifGeometry',
        'overlap',
        'workflow',
        'unsupported',
        'unavailable',
        'parts',
        'envelope',
        'zip',
        'hardware',
        'zipTravel',
        'zipVp3',
        'split',
        'package',
      ].map((c) => `ith.error.${c}`),
      ...['frameRequired', 'disconnected', 'tooLarge', 'shapeRequired'].map((c) => `quilt.error.${c}`),
      ...['missing', 'pathShort', 'pathUnavailable', 'originalSizeError'].map((c) => `fonts.${c}`),
      'compute.invalidParameters',
      'compute.fontColorSequence',
      'compute.fontGeometry',
      'compute.ithMotifAlreadyAssigned',
      'compute.unavailable',
    ],
  },
  {
    name: 'tool icon',
    keys: [
      'nodesnap',
      'select',
      'node',
      'pen',
      'freehand',
      'line',
      'rect',
      'ellipse',
      'pan',
      'knife',
      'measure',
      'text',
      'applique',
      'shape',
      'mirrorH',
      'mirrorV',
      'bool-difference',
      'bool-union',
      'bool-intersect',
      'bool-exclude',
      'knockout',
      'dark',
      'stitchview',
      'resetview',
      'rotate',
      'dim',
      'snap',
      'finger',
      'freeclose',
      'freecolor',
      'freestitch',
      'knifepath',
      'objGroup',
      'objUngroup',
      'objLocate',
      'objBastingFrame',
      'objOptimize',
      'objSortColor',
      'objShowAll',
      'objAlign',
      'objDistH',
      'objDistV',
    ].flatMap((icon) => [`iconhelp.${icon}.name`, `iconhelp.${icon}.text`]),
  },
  {
    name: 'reason of an account failure',
    keys: [
      'network',
      'disabled',
      'rateLimited',
      'invalidEmail',
      'emailInUse',
      'sandboxReserved',
      'invalidCode',
      'sessionInvalid',
      'deliveryUnavailable',
      'deviceInvalid',
      'nativeUnavailable',
      'twoFactorInvalid',
      'twoFactorExpired',
      'twoFactorState',
      'twoFactorUnavailable',
    ].map((reason) => `account.error.${reason}`),
  },
  { name: 'hoop mount side', keys: ['left', 'right', 'both', 'inner'].map((side) => `editor.mount.${side}`) },
  { name: 'density band', keys: ['low', 'medium', 'high'].map((band) => `preview.density.${band}`) },
  { name: 'satin style', keys: ['auto', 'centerline', 'contour'].map((style) => `satin.style.${style}`) },
  { name: 'satin end cap', keys: ['none', 'auto', 'both', 'start', 'end'].map((cap) => `satin.cap.${cap}`) },
  {
    name: 'running stitch style',
    keys: ['plain', 'bean', 'hand', 'cross', 'rope', 'chain'].map((style) => `param.runStyle.${style}`),
  },
  {
    name: 'underlay',
    keys: ['none', 'centerWalk', 'edgeRun', 'zigzag', 'centerZigzag', 'grid'].flatMap((u) => [`underlay.${u}`, `underlay.hint.${u}`]),
  },
  { name: 'satin underlay', keys: ['zigzag', 'centerZigzag'].map((u) => `underlay.satinHint.${u}`) },
  {
    name: 'refused fill guide',
    keys: ['round', 'branched', 'tooSmall', 'unstable'].map((reason) => `fillGuide.refuse.${reason}`),
  },
  { name: 'appearance', keys: ['system', 'light', 'dark'].map((a) => `settings.appearance.${a}`) },
  {
    name: 'in-the-hoop kind',
    keys: ['turn-flat', 'turn-filled', 'raw-edge', 'envelope', 'zip-pouch'].map((k) => `ith.kind.${k}`),
  },
  { name: 'film format', keys: ['1:1', '4:5', '9:16', '16:9', 'motif', 'hoop'].map((f) => `film.format.${f}`) },
  {
    name: 'text stitch mode',
    keys: ['auto', 'satin-centerline', 'satin-contour', 'fill'].map((m) => `dlg.text.stitchMode.${m}`),
  },
  {
    name: 'export destination',
    keys: ['files', 'photos'].flatMap((d) => [`exportLocation.${d}Hint`, `exportLocation.${d}Path`]),
  },
  { name: 'language', keys: ['de', 'en'].map((code) => `lang.${code}`) },
];

// Placeholders are a name of letters and digits in braces; any other brace is a slip.
const placeholderPattern = /\{([A-Za-z][A-Za-z0-9]*)\}/g;
const placeholdersOf = (text: string) => [...new Set([...text.matchAll(placeholderPattern)].map((m) => m[1]))].sort();

// Each language's quotation marks, as opening and closing pairs. A text may use
// only its own language's marks, each opened quote closed in the same text.
const quotePairs: Record<LocaleCode, [string, string][]> = {
  de: [['„', '“']],
  en: [['“', '”']],
  es: [
    ['«', '»'],
    ['“', '”'],
  ],
  fr: [
    ['«', '»'],
    ['“', '”'],
  ],
  pl: [
    ['„', '”'],
    ['«', '»'],
  ],
};
const allQuoteMarks = '„“”«»';

/** The typography faults of one text in its language, as short descriptions. */
function typographyFaults(text: string, locale: LocaleCode): string[] {
  const faults: string[] = [];
  if (text.trim() === '') faults.push('empty');
  if (text !== text.trim()) faults.push('space at the start or end');
  if (/[\n\r\t\u2028\u2029]/.test(text)) faults.push('line break or tab');
  if (/<\/?[A-Za-z][^>]*>|&[A-Za-z]+;|&#\d+;/.test(text)) faults.push('markup');
  if (text.includes('"')) faults.push('straight double quote');
  if (text.includes("'")) faults.push('straight apostrophe (use ’)');
  if (text.includes('...')) faults.push('three dots (use …)');
  if (/ - |--/.test(text)) faults.push('hyphen as a dash');
  if (/->|=>/.test(text)) faults.push('arrow written as -> (use →)');
  if (/(\d|\})\s?[xX]\s?(\d|\{)/.test(text)) faults.push('letter x between dimensions (use ×)');
  if (/ {2,}/.test(text)) faults.push('double space');
  const pairs = quotePairs[locale];
  const own = new Set(pairs.flat());
  for (const mark of allQuoteMarks) {
    if (text.includes(mark) && !own.has(mark)) faults.push(`quotation mark ${mark} of another language`);
  }
  // Within one language no mark both opens and closes, so a stack suffices.
  const open: string[] = [];
  for (const ch of text) {
    if (pairs.some(([o]) => o === ch)) open.push(ch);
    const closer = pairs.find(([, c]) => c === ch);
    if (!closer) continue;
    if (open.at(-1) === closer[0]) open.pop();
    else faults.push(`closing ${ch} without its opening mark`);
  }
  if (open.length > 0) faults.push(`opening ${open.join('')} never closed`);
  return faults;
}

describe('key list', () => {
  it('gives each key one module and the form of a key', () => {
    const all = Object.values(keyList).flat();
    expect(all.length).toBe(listedKeys.size);
    const malformed = all.filter((key) => !/^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9][A-Za-z0-9:-]*){1,3}$/.test(key));
    expect(malformed).toEqual([]);
  });

  it.each(composedFamilies)('has a key for every $name', ({ keys }) => {
    expect(keys.filter((key) => !listedKeys.has(key))).toEqual([]);
  });

  it('has a key for every error code of the native commands that reaches the user', () => {
    const missing = [
      ...nativeErrors.lookedUp.filter((code) => !listedKeys.has(code)),
      ...Object.entries(nativeErrors.mapped)
        .filter(([, key]) => !listedKeys.has(key))
        .map(([code, key]) => `${code} → ${key}`),
    ];
    expect(missing).toEqual([]);
    // A code that never reaches the user must not pretend to have a text.
    expect(nativeErrors.neverShown.filter((code) => listedKeys.has(code))).toEqual([]);
  });
});

describe('language tables', () => {
  it('name every language in its own language', () => {
    expect(localeCodes.map((code) => localeNames[code])).toEqual(['Deutsch', 'English', 'Español', 'Français', 'Polski']);
  });

  it.each(presentLocales)('%s has exactly the modules of the key list', (locale) => {
    expect(Object.keys(moduleTables[locale]).sort()).toEqual(Object.keys(keyList).sort());
  });

  it.each(presentLocales)('%s has exactly the keys of each module', (locale) => {
    const faults: string[] = [];
    for (const [area, keys] of Object.entries(keyList)) {
      const present = Object.keys(moduleTables[locale][area] ?? {});
      const expected = new Set(keys);
      for (const key of keys) if (!present.includes(key)) faults.push(`${area}: missing ${key}`);
      for (const key of present) if (!expected.has(key)) faults.push(`${area}: extra ${key}`);
    }
    expect(faults).toEqual([]);
    expect(Object.keys(translations[locale]).length).toBe(listedKeys.size);
  });

  it.each(presentLocales)('%s keeps the placeholders of the English text', (locale) => {
    const faults: string[] = [];
    for (const key of listedKeys) {
      const text = translations[locale][key];
      const english = translations.en[key];
      if (text === undefined || english === undefined) continue;
      const stray = text.replace(placeholderPattern, '').match(/[{}]/);
      if (stray) faults.push(`${key}: stray brace`);
      const have = placeholdersOf(text).join(',');
      const want = placeholdersOf(english).join(',');
      if (have !== want) faults.push(`${key}: {${have}} instead of {${want}}`);
    }
    expect(faults).toEqual([]);
  });

  it.each(presentLocales)('%s writes plain text in its typography', (locale) => {
    const faults: string[] = [];
    for (const [key, text] of Object.entries(translations[locale])) {
      for (const fault of typographyFaults(text, locale)) faults.push(`${key}: ${fault}`);
    }
    expect(faults).toEqual([]);
  });
});

describe('typography check', () => {
  it.each([
    { locale: 'de', text: 'Datei „Muster“ gespeichert …', faults: [] },
    { locale: 'en', text: 'File “Pattern” saved — {w} × {h} mm', faults: [] },
    { locale: 'de', text: 'Datei "Muster"', faults: ['straight double quote'] },
    { locale: 'de', text: 'Datei “Muster”', faults: ['quotation mark ” of another language', 'closing “ without its opening mark'] },
    { locale: 'en', text: 'Saving...', faults: ['three dots (use …)'] },
    { locale: 'en', text: 'Size {w} x {h} mm', faults: ['letter x between dimensions (use ×)'] },
    { locale: 'en', text: 'File -> Save', faults: ['arrow written as -> (use →)'] },
    { locale: 'en', text: 'Saved - done', faults: ['hyphen as a dash'] },
    { locale: 'en', text: 'Line one\nline two', faults: ['line break or tab'] },
    { locale: 'en', text: 'Press <b>OK</b>', faults: ['markup'] },
    { locale: 'en', text: 'Open “File', faults: ['opening “ never closed'] },
    { locale: 'fr', text: 'Fichier « Motif » enregistré', faults: [] },
  ] as { locale: LocaleCode; text: string; faults: string[] }[])('finds $faults in $text', ({ locale, text, faults }) => {
    expect(typographyFaults(text, locale)).toEqual(faults);
  });
});
