import { expect, it } from 'vitest';
import { randomUuid } from './uuid';

it('sets the version and variant bits when it builds the id from random bytes', () => {
  const id = randomUuid({ getRandomValues: <T extends ArrayBufferView | null>(a: T) => (new Uint8Array(a!.buffer).fill(0xff), a) });
  expect(id).toBe('ffffffff-ffff-4fff-bfff-ffffffffffff');
  expect(randomUuid()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
});
