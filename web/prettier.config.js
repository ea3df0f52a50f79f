// The page's layout as it is written: single quotes, semicolons, trailing
// commas, arrow parameters in parentheses, lines up to 160 columns. The
// Svelte plugin formats components. tools/format.sh runs it.
export default {
  singleQuote: true,
  printWidth: 160,
  plugins: ['prettier-plugin-svelte'],
};
