// Ids joined into groups that must be treated as one (union-find), for the
// rules that gather objects into units: grouped objects, generator members,
// gradient pairs, symmetric copies.
//
//   const groups = new IdGroups(objects.map((o) => o.id));
//   groups.join('a', 'b');
//   groups.joinByKey(`group:${o.groupId}`, o.id);
//   groups.groups(order);   // [['a', 'b'], ['c']]

export class IdGroups {
  private readonly parent: Map<string, string>;
  private readonly firstByKey = new Map<string, string>();

  constructor(ids: Iterable<string>) {
    this.parent = new Map([...ids].map((id) => [id, id]));
  }

  has(id: string | undefined): id is string {
    return id !== undefined && this.parent.has(id);
  }

  root(id: string): string {
    let root = id;
    while (this.parent.get(root) !== root) root = this.parent.get(root)!;
    this.parent.set(id, root);
    return root;
  }

  /** Joins the groups of a and b; ids that are not known are ignored. */
  join(a: string | undefined, b: string | undefined): void {
    if (!this.has(a) || !this.has(b)) return;
    const ra = this.root(a);
    const rb = this.root(b);
    if (ra !== rb) this.parent.set(ra, rb);
  }

  /** Joins the id with the first id that was given under the same key. */
  joinByKey(key: string, id: string): void {
    const first = this.firstByKey.get(key);
    if (first === undefined) this.firstByKey.set(key, id);
    else this.join(first, id);
  }

  /** The groups of the ids, each in the given order, listed by their first member. */
  groups(order: readonly string[]): string[][] {
    const out = new Map<string, string[]>();
    for (const id of order) {
      const root = this.root(id);
      const members = out.get(root);
      if (members) members.push(id);
      else out.set(root, [id]);
    }
    return [...out.values()];
  }
}
