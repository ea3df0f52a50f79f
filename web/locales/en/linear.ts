// English texts: linear arrangement.
export default {
  'linear.title': 'Rows and columns',
  'linear.countX': 'Count across',
  'linear.countY': 'Count down',
  'linear.gapX': 'Gap across',
  'linear.gapY': 'Gap down',
  'linear.apply': 'Arrange',
  'linear.hint': 'Repeats the selection in rows and columns.',
  'linear.summary': '{n} cells · {w} × {h} mm',
  'linear.limit': 'Too many copies: at most {n} cells are possible.',
} satisfies Record<string, string>;
