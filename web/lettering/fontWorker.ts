// The font worker: parses a font file and draws its preview away from the
// page, so that a file that stalls or crashes the parser costs a worker, not
// the window. Answers {id, preview} for a font that parses ({name: null, sample: null}
// beyond the preview limits), {id, preview: null} when it does not.
import { parseFontFile } from './fontFront';
import { fontPreview, type FontPreview } from './fontPreview';

interface FontRequest {
  readonly id: number;
  readonly bytes: ArrayBuffer;
  readonly fullName: string;
}

self.onmessage = (event: MessageEvent<FontRequest>) => {
  const { id, bytes, fullName } = event.data;
  try {
    const { font } = parseFontFile(new Uint8Array(bytes), fullName);
    let preview: FontPreview = { name: null, sample: null };
    try {
      preview = fontPreview(font, fullName);
    } catch {
      // A font beyond the preview limits still parses: it loads without a preview.
    }
    self.postMessage({ id, preview });
  } catch {
    self.postMessage({ id, preview: null });
  }
};
