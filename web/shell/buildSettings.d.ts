// Settings of the build that Vite writes into the page (vite.config.ts).

/** The account service base, read from TESSALINE_ACCOUNT_SERVICE_BASE or app/config/account-service-base.txt. */
declare const __TESSALINE_ACCOUNT_SERVICE_BASE__: string;

/** The program's version, from web/package.json. */
declare const __TESSALINE_VERSION__: string;
