// The thread picture's work as performance measures ("canvas: whole draw",
// "canvas: moved frame", "canvas: margin tile"; the film's "film: paint",
// "film: frame read", "film: encode call", "film: encoder wait"), for a
// benchmark's profile of where a frame's time goes. They are recorded only while a benchmark
// asks for them (tessalineRenderer.profile), so a long session keeps no
// growing list of entries.
//
//   const start = performance.now(); ...the work...; measureFrame('canvas: whole draw', start);
let recording = false;

export function setFrameProfile(on: boolean): void {
  recording = on;
  if (!on) performance.clearMeasures();
}

export function measureFrame(name: string, start: number): void {
  if (recording) performance.measure(name, { start, end: performance.now() });
}
