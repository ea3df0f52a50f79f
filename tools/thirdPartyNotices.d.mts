// Types of the build-time notices plugin (thirdPartyNotices.mjs), for the page's vite.config.ts.
import type { Plugin } from 'vite';
export function thirdPartyNoticesText(webRoot: string): string;
export function thirdPartyNotices(webRoot: string): Plugin;
