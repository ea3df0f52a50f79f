// The manual's data of one language, made by the build (manualPlugin.ts).
declare module 'manual-data:*' {
  const data: import('./manualFormat').ManualData;
  export default data;
}
