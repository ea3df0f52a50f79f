// The satin style of each satin path on the page's thread: which column
// builder sews it ("rails", "centerline" or "contour"), and how its outline
// reads as a band between two edges. Answers are kept per
// path record (held weakly) and requested style, so a path that did not
// change is never analysed twice; the stitch worker's "satin-styles"
// answers seed the same cache.
//
//   installSatinStyleEngine(engine);
//   const style = satinStyleOf(object.path, object.params.style);   // "rails"
//   seedSatinStyle(path, 'auto', 'centerline');                      // from a worker reply
//   satinBandOf(object.path);                                         // {widestMm: 9.2, ambiguous: false}
import type { Path } from '../document/model';
import type { EngineModule, SatinBand } from './engine';
import { engineSlot } from './engineSlot';
import { packPath } from '../document/model/packedPath';

export type SatinStyle = 'rails' | 'centerline' | 'contour';

type SatinStyleEngine = Pick<EngineModule, 'resolveSatinStyle' | 'satinBand'>;

const slot = engineSlot<SatinStyleEngine>('satin styles');
const cache = new WeakMap<object, Map<string, SatinStyle>>();
const bands = new WeakMap<object, SatinBand>();

/** Gives this module the engine copy it calls. */
export function installSatinStyleEngine(module: SatinStyleEngine): void {
  slot.install(module);
}

/** The requested style as the cache files it: "auto" unless "centerline" or "contour". */
const requestedKey = (requested: unknown): string => (requested === 'centerline' || requested === 'contour' ? requested : 'auto');

/** Remembers the resolved style of a path for a requested style (absent: "auto"). */
export function seedSatinStyle(path: Path, requested: unknown, resolved: SatinStyle): void {
  let styles = cache.get(path);
  if (!styles) {
    styles = new Map();
    cache.set(path, styles);
  }
  styles.set(requestedKey(requested), resolved);
}

/** The style a satin path is sewn in, from the cache or the engine. */
export function satinStyleOf(path: Path, requested?: unknown): SatinStyle {
  const key = requestedKey(requested);
  const known = cache.get(path)?.get(key);
  if (known) return known;
  const resolved = slot.get().resolveSatinStyle(packPath(path), key) as SatinStyle;
  seedSatinStyle(path, key, resolved);
  return resolved;
}

/** How a satin path reads as a band between two edges, from the cache or the engine. */
export function satinBandOf(path: Path): SatinBand {
  let band = bands.get(path);
  if (!band) bands.set(path, (band = slot.get().satinBand(packPath(path))));
  return band;
}
