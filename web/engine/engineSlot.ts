// The engine copy a wrapper module calls: installed once per thread (the main
// thread's copy or a worker's), and a clear error when a call comes first.
export interface EngineSlot<T> {
  install(module: T): void;
  get(): T;
  /** The installed copy, or null before start-up installed one. */
  current(): T | null;
}

export function engineSlot<T>(area: string): EngineSlot<T> {
  let engine: T | null = null;
  return {
    install(module) {
      engine = module;
    },
    get() {
      if (!engine) throw new Error(`${area}: no engine installed`);
      return engine;
    },
    current() {
      return engine;
    },
  };
}
