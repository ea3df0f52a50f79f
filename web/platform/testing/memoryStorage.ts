// A localStorage stand-in for tests: a Map behind the Storage interface, with
// a switch that makes every access throw as a locked-down webview's does.
export class MemoryStorage implements Storage {
  readonly entries = new Map<string, string>();
  failing = false;

  private guard(): void {
    if (this.failing) throw new DOMException('storage disabled', 'SecurityError');
  }
  get length(): number {
    this.guard();
    return this.entries.size;
  }
  clear(): void {
    this.guard();
    this.entries.clear();
  }
  getItem(key: string): string | null {
    this.guard();
    return this.entries.get(key) ?? null;
  }
  key(index: number): string | null {
    this.guard();
    return [...this.entries.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.guard();
    this.entries.delete(key);
  }
  setItem(key: string, value: string): void {
    this.guard();
    this.entries.set(key, value);
  }
}
