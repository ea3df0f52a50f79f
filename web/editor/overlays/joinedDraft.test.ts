import { describe, expect, it } from 'vitest';
import type { DesignObject, Path, SymmetryAxis } from '../../document/model';
import { JoinedDraftPreview } from './joinedDraft';

const axis = { id: 'ax' } as SymmetryAxis;
const source = (id: string) => ({ id, path: { subpaths: [] } }) as unknown as DesignObject;

describe('joined preview of the drawing in progress', () => {
  it('asks one draft at a time, takes the newest next, and drops answers after a clear', async () => {
    const asked: string[] = [];
    const answers: ((p: Path[]) => void)[] = [];
    const shown: (readonly Path[] | null)[] = [];
    const preview = new JoinedDraftPreview(
      (s) => (asked.push(s.id), new Promise((done) => answers.push(done))),
      (p) => shown.push(p),
    );
    preview.update(source('a'), axis, 0);
    preview.update(source('b'), axis, 0);
    preview.update(source('c'), axis, 0);
    expect(asked).toEqual(['a']);
    answers[0]!([{ subpaths: [] }]);
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(asked).toEqual(['a', 'c']);
    preview.clear();
    answers[1]!([{ subpaths: [] }]);
    await new Promise((r) => setTimeout(r, 0));
    expect(shown).toEqual([[{ subpaths: [] }], null]);
  });
});
