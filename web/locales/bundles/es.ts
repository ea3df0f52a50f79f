// The es table's modules in one module, so the page fetches the language as one chunk (see ../tables.ts).
import type { Messages } from '../codes';

export default import.meta.glob<Messages>(['../es/*.ts', '!../es/*.test.ts'], { eager: true, import: 'default' });
