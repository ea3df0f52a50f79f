// What the font worker answers for a font file: whether it parses, and its
// preview (null beyond the size or preview limits, or when it does not
// parse). The worker runs this; so does the page where workers are missing.
import { parseFontFile } from './fontFront';
import { fontPreview, type FontPreview } from './fontPreview';
import { fontSizeAllowed } from './fontErrors';

export interface FontAnswer {
  readonly parsed: boolean;
  readonly preview: FontPreview | null;
}

export function answerFontRequest(bytes: Uint8Array, fullName: string): FontAnswer {
  if (!fontSizeAllowed(bytes.byteLength)) return { parsed: false, preview: null };
  let font;
  try {
    font = parseFontFile(bytes, fullName).font;
  } catch {
    return { parsed: false, preview: null };
  }
  try {
    return { parsed: true, preview: fontPreview(font, fullName) };
  } catch {
    // A font beyond the preview limits still parses: it loads, without a preview.
    return { parsed: true, preview: null };
  }
}
