// Loads every language's translation table before a test file runs, so tests
// read texts at once, as the page does once its start-up has loaded its table.
import { localeCodes } from '../../locales/codes';
import { loadTable } from '../../locales/tables';

await Promise.all(localeCodes.map(loadTable));
