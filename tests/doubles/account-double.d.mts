// The types of account-double.mjs for the page's tests.
export interface AccountDouble {
  readonly port: number;
  readonly url: string;
  readonly caFile: string;
  /** The double's state: its knobs, the requests it logged and the rest. */
  state(): { log: unknown[] };
  close(): Promise<void>;
}

export function startDouble(options?: { hosts?: string[]; keys?: string; port?: number; listenHost?: string }): Promise<AccountDouble>;
export function totp(secret: string, seconds: number): string;
export const MANIFEST_PATH: string;
