// The one queue that font loads and previews of installed fonts run
// through: one task at a time, the waiting task of the highest priority
// next. A priority may be a function, read when the next task is chosen, so
// a preview whose row left the view falls behind those still looked at.
//
//   await fontQueue.add(() => load(), 2);
//   fontQueue.add(() => preview(), () => (users > 0 ? 1 : 0));

type Priority = number | (() => number);

export class PriorityQueue {
  private running = false;
  private readonly waiting: { priority: Priority; run: () => Promise<void> }[] = [];

  add<T>(task: () => Promise<T>, priority: Priority = 2): Promise<T> {
    return new Promise<T>((resolve, reject) => {
      this.waiting.push({ priority, run: () => task().then(resolve, reject) });
      this.next();
    });
  }

  private next() {
    if (this.running || this.waiting.length === 0) return;
    const level = (p: Priority) => (typeof p === 'function' ? p() : p);
    let best = 0;
    for (let i = 1; i < this.waiting.length; i++) if (level(this.waiting[i]!.priority) > level(this.waiting[best]!.priority)) best = i;
    const [task] = this.waiting.splice(best, 1);
    this.running = true;
    void task!.run().finally(() => {
      this.running = false;
      this.next();
    });
  }
}

export const fontQueue = new PriorityQueue();
