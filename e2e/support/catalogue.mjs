// The interface's own catalogue, read from its source, so a test can wait for a text in either language.
import { readFileSync } from 'node:fs';

const source = readFileSync(new URL('../../ui/i18n/catalogue.ts', import.meta.url), 'utf8');
const quoted = String.raw`'((?:[^'\\]|\\.)*)'|"((?:[^"\\]|\\.)*)"`;
const entry = new RegExp(String.raw`\[\s*(?:${quoted}),\s*(?:${quoted}),?\s*\]`, 'g');
const unescape = (text) => text.replace(/\\(.)/g, '$1');

const indonesian = new Map(
  [...source.matchAll(entry)].map((match) => [
    unescape(match[1] ?? match[2]),
    unescape(match[3] ?? match[4]),
  ]),
);

/** The text as the interface shows it in `language`; English is the key itself. */
export function shownIn(language, text) {
  if (language !== 'indonesian') return text;
  const shown = indonesian.get(text);
  if (shown === undefined) throw new Error(`no Bahasa Indonesia entry for "${text}"`);
  return shown;
}
