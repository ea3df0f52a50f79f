// The A4 pages of a worksheet as drawing steps in millimetres, before any
// canvas exists: the title and date, the picture with the facts beside it,
// the warnings, the colour table (its header repeated on every page it
// reaches) and the list of machine stops. Texts are measured by the caller,
// so the layout is the same on every canvas and testable without one.
//
//   const pages = layoutWorksheet(input, texts, measure);   // one list of steps per page
import { colorLabel } from '../../document/colors';
import type { DesignObject, PaletteEntry } from '../../document/model';
import type { Point } from '../../engine/geometry';
import { multiHoopDiagramSvg, multiHoopRows, FABRIC_COLOR, FIRST_STITCH_COLOR, HOOP_COLOR, type MultiHoopLayout } from './multiHoopSheet';
import { worksheetTitle, type WorksheetData } from './worksheetData';
import type { WorksheetFormat } from './worksheetFormat';

export const PAGE_WIDTH_MM = 210;
export const PAGE_HEIGHT_MM = 297;
export const MARGIN_MM = 14;
export const CONTENT_WIDTH_MM = 182;
/** Content below this line moves to the next page. */
const CONTENT_BOTTOM_MM = 283;
const LINE_HEIGHT = 1.45;
export const BODY_COLOR = '#1a1a1a';
export const PRODUCT_NAME = 'Tessaline';

export type PageStep =
  | {
      kind: 'text';
      x: number;
      y: number;
      text: string;
      size: number;
      bold: boolean;
      color: string;
      align: 'left' | 'right' | 'center';
      /** A font family other than the sheet's, and a weight other than bold's. */
      font?: string;
      weight?: number;
    }
  | { kind: 'line'; x1: number; y1: number; x2: number; y2: number; width: number; color: string; dash?: number[] }
  | {
      kind: 'polyline';
      points: readonly Point[];
      closed: boolean;
      width: number;
      color: string;
      dash?: number[];
      clip?: { x: number; y: number; w: number; h: number };
    }
  | { kind: 'circle'; x: number; y: number; r: number; fill: string }
  | { kind: 'rect'; x: number; y: number; w: number; h: number; fill?: string; stroke?: string; width?: number }
  | { kind: 'picture'; svg: string; x: number; y: number; w: number; h: number };

export interface WorksheetPageInput {
  data: WorksheetData;
  dateStr: string;
  previewSvg: string;
  fileLabel?: string;
  /** The hooping section of a design sewn in several frames. */
  mh?: { layout: MultiHoopLayout; objects: readonly DesignObject[]; palette: readonly PaletteEntry[] };
}

export interface WorksheetTexts {
  translate(key: string, vars?: Record<string, unknown>): string;
  format: WorksheetFormat;
}

/** The facts beside the design picture, as label and value, on the page and on screen alike. */
export function worksheetFacts(data: WorksheetData, { translate, format }: WorksheetTexts): [string, string][] {
  const facts: [string, string][] = [
    [translate('preview.stats.size'), translate('worksheet.size', { w: format.number(data.widthMm), h: format.number(data.heightMm) })],
  ];
  if (data.hoopName) facts.push([translate('worksheet.hoop'), data.hoopName]);
  const time = format.duration(data.estMinutes);
  facts.push(
    [translate('worksheet.stitches'), format.number(data.stitchCount, 0)],
    [translate('worksheet.colorsLabel'), format.number(data.colorCount, 0)],
    [translate('worksheet.colorChanges'), format.number(data.colorChanges, 0)],
    [translate('worksheet.trims'), format.number(data.trimCount, 0)],
    [translate('worksheet.thread'), format.meters(data.threadMm)],
    // A time that already reads as a bound ("< 1 min") is not also marked as approximate.
    [translate('worksheet.time'), time.startsWith('<') ? time : `≈ ${time}`],
  );
  return facts;
}

/** The width of a text in millimetres at a size in millimetres. */
export type MeasureText = (text: string, sizeMm: number, bold: boolean) => number;

/** Lines of at most `width` mm: breaks at spaces, or inside a word too long for a line. */
export function wrapText(text: string, width: number, size: number, bold: boolean, measure: MeasureText): string[] {
  const lines: string[] = [];
  let line = '';
  const fits = (t: string) => measure(t, size, bold) <= width;
  for (const word of text.split(/ +/).filter((w) => w !== '')) {
    const joined = line ? `${line} ${word}` : word;
    if (fits(joined)) {
      line = joined;
      continue;
    }
    if (line) lines.push(line);
    line = '';
    let rest = word;
    while (!fits(rest)) {
      let cut = rest.length - 1;
      while (cut > 1 && !fits(rest.slice(0, cut))) cut--;
      lines.push(rest.slice(0, cut));
      rest = rest.slice(cut);
    }
    line = rest;
  }
  if (line || lines.length === 0) lines.push(line);
  return lines;
}

interface Column {
  width: number;
  right: boolean;
}

const COLOR_COLUMNS: Column[] = [
  { width: 9, right: true },
  { width: 12, right: false },
  { width: 62, right: false },
  { width: 24, right: false },
  { width: 27, right: true },
  { width: 27, right: true },
  { width: 21, right: true },
];
const CELL_GAP_MM = 2;
const MH_COLUMNS: Column[] = [
  { width: 13, right: true },
  { width: 38, right: false },
  { width: 40, right: false },
  { width: 52, right: false },
  { width: 39, right: false },
];
/** The hooping diagram is made smaller to stay at most this high. */
const MAX_DIAGRAM_HEIGHT_MM = 239;

export function layoutWorksheet(input: WorksheetPageInput, texts: WorksheetTexts, measure: MeasureText): PageStep[][] {
  const { data } = input;
  const { translate, format } = texts;
  let steps: PageStep[] = [];
  const pages: PageStep[][] = [steps];
  let y = 0;
  const newPage = () => {
    steps = [];
    pages.push(steps);
    y = MARGIN_MM;
  };
  const text = (x: number, baseline: number, t: string, size: number, options: { bold?: boolean; color?: string; align?: 'left' | 'right' } = {}) =>
    steps.push({
      kind: 'text',
      x,
      y: baseline,
      text: t,
      size,
      bold: options.bold ?? false,
      color: options.color ?? BODY_COLOR,
      align: options.align ?? 'left',
    });
  const rule = (at: number, color: string, width: number) =>
    steps.push({ kind: 'line', x1: MARGIN_MM, y1: at, x2: MARGIN_MM + CONTENT_WIDTH_MM, y2: at, width, color });
  /** Room for `height` mm below the cursor, else a new page. */
  const room = (height: number) => {
    if (y + height > CONTENT_BOTTOM_MM) newPage();
  };
  const paragraph = (t: string, size: number, options: { bold?: boolean; color?: string; indent?: number } = {}) => {
    const x = MARGIN_MM + (options.indent ?? 0);
    for (const line of wrapText(t, MARGIN_MM + CONTENT_WIDTH_MM - x, size, options.bold ?? false, measure)) {
      room(LINE_HEIGHT * size);
      text(x, y + size, line, size, options);
      y += LINE_HEIGHT * size;
    }
  };

  // 1. Title, product and date, a rule, the file label.
  const right = MARGIN_MM + CONTENT_WIDTH_MM;
  text(MARGIN_MM, 21, worksheetTitle(data.designName, translate), 5.6, { bold: true });
  text(right, 21, `${PRODUCT_NAME} · ${input.dateStr}`, 3, { color: '#555', align: 'right' });
  y = 23.5;
  rule(y, '#bbbbbb', 0.2);
  y += 2;
  if (input.fileLabel) paragraph(input.fileLabel, 3);

  // 2. The picture box, 3. the facts beside it.
  const boxTop = y + 4;
  steps.push({ kind: 'rect', x: MARGIN_MM, y: boxTop, w: 74, h: 74, fill: '#fafafa', stroke: '#bbbbbb', width: 0.2 });
  if (input.previewSvg.startsWith('<svg')) steps.push({ kind: 'picture', svg: input.previewSvg, x: MARGIN_MM, y: boxTop, w: 74, h: 74 });
  const facts = worksheetFacts(data, texts);
  let factY = boxTop + 11.4;
  for (const [label, value] of facts) {
    text(98, factY, label, 3.2, { bold: true, color: '#555' });
    text(140, factY, value, 3.2);
    factY += 6.4;
  }
  y = Math.max(boxTop + 74, factY - 6.4) + 8;

  // 4. Warnings.
  if (data.oversize) paragraph(translate('worksheet.oversize'), 3.4, { bold: true, color: '#c62828' });
  const compensation = data.positionCompensation;
  if (compensation) {
    const vars = { pct: format.number(compensation.strengthPct), range: format.number(compensation.rangeMm), limit: format.number(compensation.maxShiftMm) };
    paragraph(translate('position.worksheet', vars), 3.2);
  }

  // 5. The colour table.
  const tableSize = 3.2;
  const lineStep = LINE_HEIGHT * tableSize;
  /** A row's cells broken into lines that fit their columns. */
  const cellLines = (columns: Column[], size: number, cells: string[], bold: boolean) =>
    cells.map((cell, i) => (cell ? wrapText(cell, columns[i]!.width - CELL_GAP_MM, size, bold, measure) : []));
  const drawRow = (columns: Column[], size: number, lines: string[][], bold: boolean) => {
    let x = MARGIN_MM;
    lines.forEach((cell, i) => {
      const column = columns[i]!;
      cell.forEach((line, k) =>
        text(column.right ? x + column.width - CELL_GAP_MM : x, y + size + k * LINE_HEIGHT * size, line, size, {
          bold,
          align: column.right ? 'right' : 'left',
        }),
      );
      x += column.width;
    });
  };
  const headerLines = cellLines(
    COLOR_COLUMNS,
    tableSize,
    [
      '#',
      '',
      translate('worksheet.color'),
      translate('worksheet.hex'),
      translate('worksheet.stitches'),
      translate('worksheet.thread'),
      translate('worksheet.stops'),
    ],
    true,
  );
  const headerHeight = Math.max(...headerLines.map((c) => c.length), 1) * lineStep + 1;
  const header = () => {
    drawRow(COLOR_COLUMNS, tableSize, headerLines, true);
    y += headerHeight;
    rule(y - 0.5, '#888888', 0.2);
  };
  y += 2;
  if (data.colors.length === 0) {
    paragraph(translate('worksheet.empty'), 3, { color: '#777' });
  } else {
    room(headerHeight + lineStep);
    header();
    for (const color of data.colors) {
      const lines = cellLines(
        COLOR_COLUMNS,
        tableSize,
        [
          String(color.order),
          '',
          colorLabel(color),
          color.hex.toUpperCase(),
          format.number(color.stitches, 0),
          format.meters(color.threadMm),
          color.stops > 0 ? format.number(color.stops, 0) : '–',
        ],
        false,
      );
      const height = Math.max(Math.max(...lines.map((c) => c.length)) * lineStep, 4 + 1);
      if (y + height > CONTENT_BOTTOM_MM) {
        newPage();
        header();
      }
      drawRow(COLOR_COLUMNS, tableSize, lines, false);
      steps.push({ kind: 'rect', x: MARGIN_MM + 9, y: y + 0.4, w: 7, h: 4, fill: color.hex, stroke: '#999999', width: 0.2 });
      y += height;
    }
  }

  // 6. The machine stops, the title kept with the first of them.
  if (data.stopList.length > 0) {
    y += 2;
    room(16);
    rule(y, '#bbbbbb', 0.2);
    y += 3;
    paragraph(translate('worksheet.stopListTitle'), 4.2, { bold: true });
    for (const stop of data.stopList) {
      const message = translate(stop.messageKey, stop.params);
      paragraph(`${stop.order}. ${translate('worksheet.stopAtColor', { n: stop.colorOrder })} — ${message}`, 3, { indent: 4 });
    }
  }

  // 7. The hooping section: the diagram kept on one page with its title and intro.
  if (input.mh) {
    const { layout, objects, palette } = input.mh;
    const diagram = multiHoopDiagramSvg(layout, objects, palette, format);
    const scale = Math.min(CONTENT_WIDTH_MM / diagram.width, MAX_DIAGRAM_HEIGHT_MM / diagram.height);
    const w = diagram.width * scale;
    const h = diagram.height * scale;
    const intro = translate('worksheet.mhIntro');
    const head = LINE_HEIGHT * 4.4 + wrapText(intro, CONTENT_WIDTH_MM, 3, false, measure).length * LINE_HEIGHT * 3 + 2;
    y += 4;
    room(head + h);
    paragraph(translate('worksheet.mhTitle'), 4.4, { bold: true });
    paragraph(intro, 3);
    y += 2;
    const x = MARGIN_MM + (CONTENT_WIDTH_MM - w) / 2;
    steps.push({ kind: 'rect', x, y, w, h, fill: '#ffffff', stroke: '#cccccc', width: 0.2 });
    steps.push({ kind: 'picture', svg: diagram.svg, x, y, w, h });
    y += h + 4;

    const rows = multiHoopRows(layout, objects, texts);
    for (const [label, value] of rows.facts) {
      room(5.6);
      text(MARGIN_MM, y + 3.1, label, 3.1, { bold: true, color: '#555' });
      text(MARGIN_MM + 62, y + 3.1, value, 3.1);
      y += 5.6;
    }
    y += 2;
    const headerCells = cellLines(MH_COLUMNS, 2.4, rows.header, true);
    const frameHeader = () => {
      drawRow(MH_COLUMNS, 2.4, headerCells, true);
      y += Math.max(...headerCells.map((c) => c.length), 1) * LINE_HEIGHT * 2.4 + 1;
      rule(y - 0.5, '#888888', 0.2);
    };
    room(12);
    frameHeader();
    for (const row of rows.rows) {
      const lines = cellLines(MH_COLUMNS, 2.7, row, false);
      const height = Math.max(...lines.map((c) => c.length), 1) * LINE_HEIGHT * 2.7 + 0.6;
      if (y + height > CONTENT_BOTTOM_MM) {
        newPage();
        frameHeader();
      }
      drawRow(MH_COLUMNS, 2.7, lines, false);
      y += height;
    }
    y += 2;
    for (const note of rows.notes) paragraph(note, 2.9, { color: '#444' });
    y += 2;
    room(6);
    const [fabric, hoop, first] = rows.legend;
    let lx = MARGIN_MM;
    const mid = y + 2;
    const legendText = (t: string) => {
      text(lx + 10, y + 3, t, 2.9, { color: '#444' });
      lx += 10 + measure(t, 2.9, false) + 6;
    };
    steps.push({ kind: 'line', x1: lx, y1: mid, x2: lx + 8, y2: mid, width: 0.5, color: FABRIC_COLOR, dash: [1.5, 0.9] });
    legendText(fabric);
    steps.push({ kind: 'line', x1: lx, y1: mid, x2: lx + 8, y2: mid, width: 0.3, color: HOOP_COLOR });
    legendText(hoop);
    steps.push({ kind: 'circle', x: lx + 4, y: mid, r: 1, fill: FIRST_STITCH_COLOR });
    legendText(first);
    y += 6;
  }
  return pages;
}
