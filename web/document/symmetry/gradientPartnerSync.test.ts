import { describe, expect, it } from 'vitest';
import { syncGradientPartners } from './gradientPartnerSync';
import type { Affine, DesignObject, Project, SymmetryLink } from '../model';
import type { FillParams } from '../model/params';
import { symmetryErrorKey } from './testing';

const gradient = { colorId: 'c2', position: 0.5, width: 0.2 };
const primaryParams: FillParams = { mode: 'fill', angleDeg: 30, spacingMm: 0.3, maxStitchLenMm: 4, pullCompMm: 0.2, underlay: 'none', gradient };
const partnerParams: FillParams = { ...primaryParams, gradient: { ...gradient, part: 2 } };
const path = { subpaths: [{ closed: true, anchors: [0, 1, 2].map((k) => ({ p: { x: k, y: k * k }, hIn: null, hOut: null, smooth: false })) }] };
const MIRROR: Affine = [1, 0, 0, -1, 0, 0];
const IDENTITY: Affine = [1, 0, 0, 1, 0, 0];

const object = (id: string, fields: Partial<DesignObject> = {}): DesignObject => ({
  id,
  name: id,
  colorId: 'c1',
  path,
  params: primaryParams,
  visible: true,
  locked: false,
  ...fields,
});
const partner = (id: string, primary: string, fields: Partial<DesignObject> = {}) =>
  object(id, { params: partnerParams, colorId: 'c2', genId: primary, ...fields });
const project = (objects: DesignObject[], link: Partial<SymmetryLink> = {}): Project => ({
  designName: 'D',
  objects,
  palette: [],
  hoop: { name: 'H', widthMm: 100, heightMm: 100 },
  image: null,
  symmetryLinks: { L: { id: 'L', axisId: 'ax', sourceIds: ['p'], ...link } },
});

describe('syncGradientPartners', () => {
  it("makes a source primary's partner a source and lets every partner follow its primary's copy", () => {
    const p = project(
      [
        object('p', { symmetry: { linkId: 'L', sourceId: 'p', variant: 0 }, stitchPlacement: IDENTITY }),
        partner('p~', 'p'),
        object('c', { symmetry: { linkId: 'L', sourceId: 'p', variant: 1 }, stitchPlacement: MIRROR }),
        partner('c~', 'c', { stitchPlacement: IDENTITY }),
      ],
      { sourceIds: ['p', 'gone'] },
    );
    const synced = syncGradientPartners(p);
    expect(synced.symmetryLinks!.L!.sourceIds).toEqual(['p', 'p~']);
    expect(synced.objects.map((o) => [o.id, o.symmetry, o.stitchPlacement])).toEqual([
      ['p', { linkId: 'L', sourceId: 'p', variant: 0 }, IDENTITY],
      ['p~', { linkId: 'L', sourceId: 'p~', variant: 0 }, IDENTITY],
      ['c', { linkId: 'L', sourceId: 'p', variant: 1 }, MIRROR],
      ['c~', { linkId: 'L', sourceId: 'p~', variant: 1 }, MIRROR],
    ]);
    expect(syncGradientPartners(synced)).toBe(synced);
    expect(synced.objects[0]).toBe(p.objects[0]);
  });

  it("gives a joined member's partner the member's reference and no placement", () => {
    const ref = { linkId: 'L', sourceId: 'p', variant: 0, variants: [0, 1], componentKey: 'k' };
    const joined = { sector: 0, axisCount: 1, source: object('p'), componentIds: {} };
    const p = project([object('m', { symmetry: ref }), partner('m~', 'm', { stitchPlacement: MIRROR })], { sourceIds: ['m'], joined });
    const synced = syncGradientPartners(p);
    expect(synced.objects[1]).toEqual(partner('m~', 'm', { symmetry: ref }));
    expect(synced.symmetryLinks).toBe(p.symmetryLinks);
  });

  it('leaves projects without links alone and refuses more than 10,000 symmetric objects', () => {
    const plain: Project = { ...project([object('p'), partner('p~', 'p')]), symmetryLinks: {} };
    expect(syncGradientPartners(plain)).toBe(plain);
    const many = Array.from({ length: 10_001 }, (_, i) => object(`o${i}`, { symmetry: { linkId: 'L', sourceId: 'o0', variant: i }, params: { mode: 'none' } }));
    expect(symmetryErrorKey(() => syncGradientPartners(project(many, { sourceIds: ['o0'] })))).toBe('symmetry.tooLarge');
  });
});
