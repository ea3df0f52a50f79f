// The legal documents: legal notice, privacy statement, terms of use and the
// open-source notices. The first three are written in German and English: a
// German interface shows the German texts, every other one the English. The
// German terms are the binding text, so their fingerprint is what an
// acceptance records.
//
//   legalDocument('licence', legalLanguage('pl'));   // the English terms
//   bindingTermsHash();                               // hash of the German terms
import thirdPartyText from 'virtual:third-party-notices';
import { termsHash } from './termsHash';

export type LegalDocumentId = 'impressum' | 'privacy' | 'licence' | 'thirdParty';

const written = import.meta.glob<string>('./texts/*/*.md', { eager: true, query: '?raw', import: 'default' });

export type LegalLanguage = 'de' | 'en';

/** The language a locale's legal texts are shown in: German for German, English for every other. */
export const legalLanguage = (locale: string): LegalLanguage => (locale === 'de' ? 'de' : 'en');

export function legalDocument(id: LegalDocumentId, language: LegalLanguage): string {
  if (id === 'thirdParty') return thirdPartyText;
  return written[`./texts/${language}/${id}.md`] ?? '';
}

/** The fingerprint of the binding (German) terms of use, whatever language is shown. */
export const bindingTermsHash = () => termsHash(legalDocument('licence', 'de'));
