import { describe, expect, it, vi } from 'vitest';

const saved: string[] = [];
vi.mock('../../stores/exportProgress', () => ({
  runExport: async (action: () => Promise<unknown>) => action(),
  setExportPhase: async () => {},
  saveBlobFile: async (name: string) => saved.push(name),
}));
vi.mock('../../platform/i18n', () => ({ translate: (key: string) => `text of ${key}` }));

const { ithFailureText, saveWorksheet, unlessChanged } = await import('./worksheetActions');

describe('saving an in-the-hoop worksheet', () => {
  it('refuses a PDF painted while the project changed and saves nothing; a failure reads as its own or the package error', async () => {
    let unchanged = false;
    const pdf = unlessChanged(
      async () => new Uint8Array([1]),
      () => unchanged,
    );
    expect(await saveWorksheet(pdf, 'Bag_ITH01_Assembly_Worksheet.pdf', ithFailureText)).toBe('text of redwork.exportChanged');
    expect(saved).toEqual([]);
    unchanged = true;
    expect(await saveWorksheet(pdf, 'Bag_ITH01_Assembly_Worksheet.pdf', ithFailureText)).toBeNull();
    expect(saved).toEqual(['Bag_ITH01_Assembly_Worksheet.pdf']);

    const failing = (message: string) => async () => Promise.reject(new Error(message));
    expect(await saveWorksheet(failing('ith.error.package'), 'x.pdf', ithFailureText)).toBe('text of ith.error.package');
    expect(await saveWorksheet(failing('pdf.canvas'), 'x.pdf', ithFailureText)).toBe('text of ith.error.package');
    expect(await saveWorksheet(failing('ith.error.split'), 'x.pdf', ithFailureText)).toBe('text of ith.error.split');
  });
});
