// The legal documents: legal notice, privacy statement, terms of use and the
// open-source notices. The first three are written in every interface
// language, and each language shows its own; the German terms are the
// binding text, so their fingerprint is what an acceptance records.
//
//   legalDocument('licence', legalLanguage('pl'));   // the Polish terms
//   bindingTermsHash();                               // hash of the German terms
import thirdPartyText from 'virtual:third-party-notices';
import { isLocaleCode, type LocaleCode } from '../../locales';
import { termsHash } from './termsHash';

export type LegalDocumentId = 'impressum' | 'privacy' | 'licence' | 'thirdParty';

const written = import.meta.glob<string>('./texts/*/*.md', { eager: true, query: '?raw', import: 'default' });

/** The language a locale's legal texts are shown in: its own, English for an unknown one. */
export const legalLanguage = (locale: string): LocaleCode => (isLocaleCode(locale) ? locale : 'en');

export function legalDocument(id: LegalDocumentId, language: LocaleCode): string {
  if (id === 'thirdParty') return thirdPartyText;
  return written[`./texts/${language}/${id}.md`] ?? written[`./texts/en/${id}.md`] ?? '';
}

/** The fingerprint of the binding (German) terms of use, whatever language is shown. */
export const bindingTermsHash = () => termsHash(legalDocument('licence', 'de'));
