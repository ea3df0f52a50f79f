// The font worker: parses a font file and draws its preview away from the
// page, so that a file that stalls or crashes the parser costs a worker, not
// the window. Answers {id, parsed, preview} (see fontWorkerAnswer.ts).
import { answerFontRequest } from './fontWorkerAnswer';

interface FontRequest {
  readonly id: number;
  readonly bytes: ArrayBuffer;
  readonly fullName: string;
}

self.onmessage = (event: MessageEvent<FontRequest>) => {
  const { id, bytes, fullName } = event.data;
  self.postMessage({ id, ...answerFontRequest(new Uint8Array(bytes), fullName) });
};
