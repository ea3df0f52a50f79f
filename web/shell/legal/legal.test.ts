// The terms gate's decisions and the legal-text renderer.
import { describe, expect, it } from 'vitest';
import { bindingTermsHash, legalDocument, legalLanguage } from './legalDocuments';
import { renderLegalText } from './legalText';
import { termsHash } from './termsHash';
import { readTermsRecord, scrolledToEnd, termsNeeded } from './termsRecord';

describe('termsHash', () => {
  it.each([
    ['empty text', '', '811c9dc5'],
    ['one ASCII unit', 'a', 'e40c292c'],
    ['ASCII word', 'foobar', 'bf9cf968'],
    // One UTF-16 unit, not the three bytes of its UTF-8 form (which give 298f832b).
    ['euro sign', '€', 'a93e2c4b'],
    ['surrogate pair', '😀', 'cb31c4b8'],
  ])('%s', (_, text, hash) => expect(termsHash(text)).toBe(hash));

  it('hashes the German terms whatever language is shown', () => {
    expect(bindingTermsHash()).toBe(termsHash(legalDocument('licence', 'de')));
    expect(legalDocument('licence', 'en')).not.toBe(legalDocument('licence', 'de'));
  });

  it.each([
    ['de', 'de'],
    ['en', 'en'],
    ['pl', 'en'],
    ['fr', 'en'],
    ['es', 'en'],
    ['it', 'en'],
  ])('a %s interface shows the %s legal texts', (locale, language) => expect(legalLanguage(locale)).toBe(language));
});

describe('the stored acceptance', () => {
  const current = bindingTermsHash();
  const record = (fields: object) => JSON.stringify({ hash: current, acceptedAt: '2026-12-16T12:00:00.000Z', ...fields });
  it.each([
    ['no record', null, true],
    ['not JSON', '{hash:', true],
    ['hash not text', record({ hash: 7 }), true],
    ['time missing', JSON.stringify({ hash: current }), true],
    ['another hash (the German text changed)', record({ hash: '00000000' }), true],
    ['the current hash', record({}), false],
  ])('%s', (_, stored, needed) => expect(termsNeeded(current, readTermsRecord(stored))).toBe(needed));

  it('reads a missing version and language as empty', () => {
    expect(readTermsRecord(record({ lang: 3 }))).toMatchObject({ appVersion: '', lang: '' });
  });

  it.each([
    ['fits', { scrollTop: 0, scrollHeight: 302, clientHeight: 300 }, true],
    ['far from the end', { scrollTop: 0, scrollHeight: 1000, clientHeight: 300 }, false],
    ['25 pixels from the end', { scrollTop: 675, scrollHeight: 1000, clientHeight: 300 }, false],
    ['24 pixels from the end', { scrollTop: 676, scrollHeight: 1000, clientHeight: 300 }, true],
  ])('the text counts as read when it %s', (_, box, read) => expect(scrolledToEnd(box)).toBe(read));
});

describe('renderLegalText', () => {
  const plain = (text: string) => ({ style: 'plain', text });
  it.each([
    [
      'headings one level down',
      '# A\n### C',
      [
        { kind: 'heading', level: 2, spans: [plain('A')] },
        { kind: 'heading', level: 4, spans: [plain('C')] },
      ],
    ],
    [
      'bold, italic and code',
      'a **b** *c* _d_ `e`',
      [
        {
          kind: 'paragraph',
          lines: [
            [
              plain('a '),
              { style: 'bold', text: 'b' },
              plain(' '),
              { style: 'italic', text: 'c' },
              plain(' '),
              { style: 'italic', text: 'd' },
              plain(' '),
              { style: 'code', text: 'e' },
            ],
          ],
        },
      ],
    ],
    ['two trailing spaces break the paragraph', 'one  \r\ntwo\nthree', [{ kind: 'paragraph', lines: [[plain('one')], [plain('two three')]] }]],
    [
      'a list with a continued item, ended by text',
      '- x\n  more\n* y\nafter',
      [
        { kind: 'list', items: [[plain('x more')], [plain('y')]] },
        { kind: 'paragraph', lines: [[plain('after')]] },
      ],
    ],
    ['a rule and a quote', '---\n> quoted', [{ kind: 'rule' }, { kind: 'paragraph', lines: [[plain('quoted')]] }]],
    ['no heading without a space', '#tag', [{ kind: 'paragraph', lines: [[plain('#tag')]] }]],
    ['an unclosed asterisk stays plain', 'a * b', [{ kind: 'paragraph', lines: [[plain('a * b')]] }]],
  ])('%s', (_, text, blocks) => expect(renderLegalText(text)).toEqual(blocks));
});
