// The de table's modules in one module, so the page fetches the language as one chunk (see ../tables.ts).
import type { Messages } from '../codes';

export default import.meta.glob<Messages>(['../de/*.ts', '!../de/*.test.ts'], { eager: true, import: 'default' });
