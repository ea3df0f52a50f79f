// One item of a toolbar menu: `divider` draws a line above it, `danger`
// marks a destructive action.
export interface MenuItem {
  readonly key: string;
  readonly label: string;
  readonly onSelect: () => unknown;
  readonly disabled?: boolean;
  readonly danger?: boolean;
  readonly divider?: boolean;
}
