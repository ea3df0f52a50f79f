import type { ToolState } from '../../toolTypes';
import type { FillAngleContext } from '../fillAngleContext';

export const SecondClick: ToolState<FillAngleContext> = {
  id: 'secondClick',
  onPointerMove: (c, e) => c.preview(c.start!, e.mm),
  onPointerDown(c, e) {
    c.add(e.mm);
    return 'idle';
  },
  onCancel: (c) => (c.end(), 'idle'),
};
