// Writes the package's copyright file: Tandura's own paragraphs, then the npm packages compiled into the
// interface with the copyright lines and licence texts their own files carry, so the notices follow the
// lockfile. Usage: node copyright.mjs REPO_ROOT HEAD_FILE OUTPUT
import { readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import process from 'node:process';

const [root, headFile, output] = process.argv.slice(2);
const lock = JSON.parse(readFileSync(path.join(root, 'package-lock.json'), 'utf8'));

/** The licences Debian ships in full, referred to instead of copied. */
const commonLicences = { 'Apache-2.0': 'Apache-2.0', 'MPL-2.0': 'MPL-2.0' };
const isNotice = (line) => /^(copyright\s*(\(c\)|©|\d)|©)/i.test(line.trim());

function licenceText(dir) {
  const name = readdirSync(dir).find((file) => /^(licen[cs]e|copying)(\.|$)/i.test(file));
  if (!name) throw new Error(`${dir} carries no licence file`);
  return readFileSync(path.join(dir, name), 'utf8');
}

/** A DEP-5 field body: indented lines, a lone "." for an empty line. */
const body = (lines) => lines.map((line) => (line.trim() ? ` ${line.trimEnd()}` : ' .')).join('\n');

const shipped = new Map(); // "name version" → {licence, text, notices}
for (const [key, info] of Object.entries(lock.packages)) {
  if (!key || info.dev || info.devOptional) continue;
  if (!info.license) throw new Error(`${key} names no licence in package-lock.json`);
  const name = key.replace(/^.*node_modules\//, '');
  const text = licenceText(path.join(root, key));
  const notices = text
    .split('\n')
    .filter(isNotice)
    .map((line) => line.trim());
  shipped.set(`${name} ${info.version}`, { licence: info.license, text, notices });
}
const components = [...shipped.keys()].sort();
const licences = [...new Set(components.map((c) => shipped.get(c).licence))].sort();
const notices = [...new Set(components.flatMap((c) => shipped.get(c).notices))].sort();

const paragraphs = [
  readFileSync(headFile, 'utf8').trimEnd(),
  [
    'Files: usr/bin/tandura',
    `Copyright:${body(notices)}`,
    `Comment: The interface compiled into the executable contains these components:\n${body(
      components.map((c) => `${c}: ${shipped.get(c).licence}`),
    )}`,
    `License: ${licences.join(' and ')}`,
  ].join('\n'),
  ...licences.map((licence) => {
    if (commonLicences[licence]) {
      return `License: ${licence}\n On Debian systems the full text is in /usr/share/common-licenses/${commonLicences[licence]}.`;
    }
    const first = components.find((c) => shipped.get(c).licence === licence);
    const lines = shipped.get(first).text.trimEnd().split('\n');
    while (lines.length && (isNotice(lines[0]) || !lines[0].trim())) lines.shift();
    return `License: ${licence}\n${body(lines)}`;
  }),
];
writeFileSync(output, `${paragraphs.join('\n\n')}\n`);
