// Saving a project: the font-licence notice before a design with
// embroidery-font stitches, and the name of the file written.
import { describe, expect, it, vi } from 'vitest';
import type { Project } from '../../document/model';
import { square } from '../../document/testing/fixtures';
import { saveProject, type SaveDependencies } from './projectSave';

const base: Project = { designName: 'Rose', objects: [], palette: [], hoop: { name: 'H', widthMm: 100, heightMm: 100 }, image: null };
const lettered: Project = { ...base, generators: { g: { kind: 'stitch-text', text: '', font: { glyphs: {} } } as never }, objects: [square('a', 0, 0)] };

function deps(project: Project, answer: boolean, options: { stitchTabLater?: boolean } = {}) {
  let stitchTab = false;
  const d: SaveDependencies = {
    current: () => ({ project, tabId: 't1', filePath: null }),
    save: vi.fn(async () => '/home/u/Rosa.kiv'),
    preview: () => null,
    completeSave: vi.fn(),
    addRecent: vi.fn(),
    notify: vi.fn(),
    translate: (key, vars) => `${key} ${JSON.stringify(vars ?? {})}`,
    fontLicense: vi.fn(async () => {
      stitchTab = !!options.stitchTabLater;
      return answer;
    }),
    stitchTabActive: () => stitchTab,
  };
  return d;
}

describe('project save', () => {
  it.each([
    ['a design without font stitches saves at once', base, true, {}, false, true],
    ['font stitches ask first and save on yes', lettered, true, {}, true, true],
    ['a no ends silently', lettered, false, {}, true, false],
    ['a stitch tab in front after the question stops the save', lettered, true, { stitchTabLater: true }, true, false],
  ])('%s', async (_, project, answer, options, asks, saves) => {
    const d = deps(project, answer, options);
    await saveProject(d, { saveAs: false });
    expect(vi.mocked(d.fontLicense).mock.calls.length > 0).toBe(asks);
    expect(vi.mocked(d.save).mock.calls.length > 0).toBe(saves);
    if (saves) {
      expect(d.notify).toHaveBeenCalledWith('ok', 'project.saved {"file":"Rosa.kiv"}');
      expect(vi.mocked(d.completeSave).mock.calls[0]![2].designName).toBe('Rosa');
    } else expect(d.notify).not.toHaveBeenCalled();
  });
});
