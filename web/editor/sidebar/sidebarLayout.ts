// The sidebar's layout rules apart from its components: which panel opens at
// start, how wide the sidebar may be, and where a floating panel may sit.
//
//   initialPanel(localStorage.getItem(SIDEBAR_PANEL_KEY), innerWidth, multiHoopOn);   // 'props'
//   sidebarWidth(innerWidth - pointerX, innerWidth);                                   // 280..640

export const SIDEBAR_PANEL_KEY = 'loomquill.sidebarPanel';
export const SIDEBAR_WIDTH_KEY = 'loomquill.sidebarWidth';
export const floatingSizeKey = (id: string) => `loomquill.floatingPanelSize.${id}`;

/** The panels in rail order. */
export const SIDEBAR_PANELS = ['props', 'objects', 'design', 'rehoop', 'preview', 'film', 'fonts', 'check'] as const;
export type SidebarPanelId = (typeof SIDEBAR_PANELS)[number];

/** Below this window width the sidebar starts collapsed. */
export const NARROW_WINDOW_PX = 900;

const isPanel = (id: string): id is SidebarPanelId => (SIDEBAR_PANELS as readonly string[]).includes(id);

/**
 * The panel open at start: the stored one; "props" for an unknown id or none
 * stored (nothing on a narrow window); nothing for an empty value or for
 * "rehoop" while multi-hoop is off.
 */
export function initialPanel(stored: string | null, windowWidth: number, multiHoopEnabled: boolean): SidebarPanelId | null {
  if (stored === null) return windowWidth < NARROW_WINDOW_PX ? null : 'props';
  if (stored === '') return null;
  if (!isPanel(stored)) return 'props';
  if (stored === 'rehoop' && !multiHoopEnabled) return null;
  return stored;
}

export const MIN_SIDEBAR_PX = 280;
export const MAX_SIDEBAR_PX = 640;
/** Room the sidebar leaves for the canvas and the rail when the window allows it. */
export const CANVAS_ROOM_PX = 480;

export function sidebarWidth(wanted: number, windowWidth: number): number {
  const max = Math.min(MAX_SIDEBAR_PX, Math.max(MIN_SIDEBAR_PX, windowWidth - CANVAS_ROOM_PX));
  return Math.round(Math.min(max, Math.max(MIN_SIDEBAR_PX, wanted)));
}

export interface Box {
  readonly x: number;
  readonly y: number;
  readonly width: number;
  readonly height: number;
}

/** The gap a floating panel keeps to the viewport's edges. */
export const FLOAT_INSET_PX = 8;

/** A floating panel's size within the room (at least 280 × 160 where there is room for it) and its place kept 8 px inside. */
export function keptInside(panel: Box, viewport: { width: number; height: number }): Box {
  const roomW = Math.max(0, viewport.width - 2 * FLOAT_INSET_PX);
  const roomH = Math.max(0, viewport.height - 2 * FLOAT_INSET_PX);
  const width = Math.min(roomW, Math.max(Math.min(280, roomW), panel.width));
  const height = Math.min(roomH, Math.max(Math.min(160, roomH), panel.height));
  const x = Math.min(viewport.width - FLOAT_INSET_PX - width, Math.max(FLOAT_INSET_PX, panel.x));
  const y = Math.min(viewport.height - FLOAT_INSET_PX - height, Math.max(FLOAT_INSET_PX, panel.y));
  return { x, y, width, height };
}
