// What the account section's code fields keep of what is typed.

/** The e-mail code: up to eight digits, anything else dropped. */
export const emailCodeInput = (typed: string) => typed.replace(/\D/g, '').slice(0, 8);

/** An authenticator code: up to six digits. */
export const authenticatorInput = (typed: string) => typed.replace(/\D/g, '').slice(0, 6);

/** A recovery code: upper case, only 0-9, A-F, space and "-", at most 23 characters. */
export const recoveryInput = (typed: string) =>
  typed
    .toUpperCase()
    .replace(/[^0-9A-F -]/g, '')
    .slice(0, 23);

export type FactorMode = 'authenticator' | 'recovery';

export const factorInput = (typed: string, mode: FactorMode) => (mode === 'recovery' ? recoveryInput(typed) : authenticatorInput(typed));

export const isEmailCode = (code: string) => /^\d{8}$/.test(code);
