// The page's layer rule, checked by dependency-cruiser in make test.
//
// The layers, bottom first: a module imports only from its own layer or
// those before it; what a lower layer needs from above is passed in (a
// callback, a service), never imported. Tests, benchmarks and the test
// helpers (testing/ folders and testing.ts files) may import from any
// layer, since a test exercises its module together with what uses it;
// product code never imports them. Nothing imports in a circle.
const layers = [
  { name: 'locales', path: '^locales/' },
  { name: 'platform', path: '^platform/' },
  { name: 'model', path: '^document/model/' },
  { name: 'engine', path: '^engine/' },
  { name: 'document', path: '^document/(?!model/)' },
  { name: 'stores', path: '^stores/' },
  { name: 'features', path: '^(editor|formats|lettering|import|handoff|manual|film)/' },
  { name: 'shell', path: '^shell/' },
  { name: 'entry', path: '^main\\.ts$' },
];

const testSupport = '(\\.(test|bench)\\.ts$|/testing/|/testing\\.ts$)';

module.exports = {
  forbidden: [
    ...layers.slice(0, -1).map((layer, i) => ({
      name: `upward-from-${layer.name}`,
      severity: 'error',
      comment: `${layer.name} imports only from itself and the layers before it`,
      from: { path: layer.path, pathNot: testSupport },
      to: { path: layers.slice(i + 1).map((above) => above.path) },
    })),
    {
      name: 'outside-the-layers',
      severity: 'error',
      comment: 'every module of the page belongs to a layer',
      from: { pathNot: layers.map((layer) => layer.path) },
      to: {},
    },
    {
      name: 'test-support-in-product',
      severity: 'error',
      comment: 'product code never imports tests or test helpers',
      from: { pathNot: testSupport },
      to: { path: testSupport },
    },
    {
      name: 'no-circular',
      severity: 'error',
      comment: 'no module imports itself through others',
      from: {},
      to: { circular: true },
    },
  ],
  options: {
    exclude: { path: '^(node_modules/|\\.svelte-check/|vite\\.config\\.ts$|svelte\\.config\\.js$)' },
    doNotFollow: { path: 'node_modules' },
    // Type-only imports count: a type from above ties a module to that layer too.
    tsPreCompilationDeps: true,
    tsConfig: { fileName: 'tsconfig.json' },
    enhancedResolveOptions: { extensions: ['.ts', '.js', '.svelte'] },
  },
};
