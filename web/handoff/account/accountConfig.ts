// The account configuration of the page: whether the account service is
// offered, which environment ("production" or "sandbox") requests and vault
// calls go to, its endpoint and the key its service signs with. It starts
// from the build's settings, then follows the context the native side
// remembers (account_context) and the environment a sign-in lands in.
import { invoke } from '../../platform/ipc';
import { isAndroid, isIPad, isShell } from '../../platform/platform';
import { ACCOUNT_SERVICE_BASE } from '../../platform/shellHttp';

export type AccountEnvironment = 'production' | 'sandbox';

export interface AccountPublicKey {
  readonly x: string;
  readonly y: string;
}

export interface AccountContext {
  readonly environment: AccountEnvironment;
  readonly publicKey: AccountPublicKey;
}

export interface AccountConfig {
  enabled: boolean;
  environment: AccountEnvironment;
  endpoint: string;
  publicKey: AccountPublicKey;
}

export const CONTEXT_UNAVAILABLE = 'account-context-unavailable';

export const isEnvironment = (value: unknown): value is AccountEnvironment => value === 'production' || value === 'sandbox';

export const endpointOf = (environment: AccountEnvironment) => `${ACCOUNT_SERVICE_BASE}/${environment === 'sandbox' ? 'account-sandbox.php' : 'account.php'}`;

const buildEnvironment: AccountEnvironment = import.meta.env.VITE_ACCOUNT_ENVIRONMENT === 'sandbox' ? 'sandbox' : 'production';

/** The page's one account configuration. */
export const accountConfig: AccountConfig = {
  enabled: import.meta.env.VITE_ACCOUNT_ENABLED !== 'false',
  environment: buildEnvironment,
  endpoint: endpointOf(buildEnvironment),
  publicKey: { x: import.meta.env.VITE_ACCOUNT_PUBLIC_KEY_X ?? '', y: import.meta.env.VITE_ACCOUNT_PUBLIC_KEY_Y ?? '' },
};

/** The native shell on a desktop: neither an iPad or iPhone nor Android. */
export const isDesktopShell = () => isShell() && !isIPad() && !isAndroid();

const COORDINATE = /^[A-Za-z0-9_-]{43}$/;

/** Checks a context (and that it is of `expected` when given) and makes it the configuration's. */
export function applyAccountContext(context: unknown, expected?: AccountEnvironment, config: AccountConfig = accountConfig): void {
  const c = context as Partial<AccountContext> | null;
  const key = c?.publicKey as Partial<AccountPublicKey> | undefined;
  const valid =
    isEnvironment(c?.environment) &&
    (expected === undefined || c.environment === expected) &&
    typeof key?.x === 'string' &&
    COORDINATE.test(key.x) &&
    typeof key.y === 'string' &&
    COORDINATE.test(key.y);
  if (!valid) throw new Error(CONTEXT_UNAVAILABLE);
  config.environment = c.environment!;
  config.endpoint = endpointOf(c.environment!);
  config.publicKey = { x: key.x!, y: key.y! };
}

export interface ContextLoader {
  /** Loads the remembered context once per page; `force` loads it anew. */
  load(force?: boolean): Promise<void>;
  /** Asks for the context of `environment` and applies it while `stillCurrent`. */
  adopt(environment: AccountEnvironment, stillCurrent?: () => boolean): Promise<void>;
}

export interface ContextDeps {
  readonly config: AccountConfig;
  readonly inShell: () => boolean;
  readonly desktopShell: () => boolean;
  readonly android: () => boolean;
  readonly askContext: (loginEnvironment?: AccountEnvironment) => Promise<unknown>;
}

export function createContextLoader(deps: ContextDeps): ContextLoader {
  let remembered: Promise<void> | null = null;
  return {
    load(force = false) {
      if (!deps.inShell() || deps.android()) return Promise.resolve();
      if (force && deps.desktopShell()) remembered = null;
      if (!remembered) {
        const loading = deps.askContext().then((context) => applyAccountContext(context, undefined, deps.config));
        remembered = loading;
        // A failed load is forgotten so that the next call tries again.
        loading.catch(() => {
          if (remembered === loading) remembered = null;
        });
      }
      return remembered;
    },
    async adopt(environment, stillCurrent = () => true) {
      if (!deps.desktopShell()) throw new Error(CONTEXT_UNAVAILABLE);
      const context = await deps.askContext(environment);
      if (stillCurrent()) applyAccountContext(context, environment, deps.config);
    },
  };
}

/** The page's context loader over the account_context command. */
export const accountContext = createContextLoader({
  config: accountConfig,
  inShell: () => isShell(),
  desktopShell: isDesktopShell,
  android: () => isAndroid(),
  askContext: (loginEnvironment) => invoke('account_context', loginEnvironment ? { loginEnvironment } : {}),
});
