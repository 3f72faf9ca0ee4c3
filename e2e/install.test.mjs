// The installed application: `cmake --install` into a temporary DESTDIR and the Debian package, with the
// installed host serving the interface from the engine and data it finds in the installed layout.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import {
  existsSync,
  mkdtempSync,
  readFileSync,
  readdirSync,
  readlinkSync,
  realpathSync,
  rmSync,
  statSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { gunzipSync } from 'node:zlib';
import { openBrowser } from './support/browser.mjs';
import { appPath, buildDir, startServe } from './support/serve.mjs';

const run = promisify(execFile);
const APP_ID = 'com.tandura.desktop';
const ICON_SIZES = [16, 22, 24, 32, 48, 64, 128, 256, 512];
const WAIT = { timeout: 60_000 };
const LONG = { timeout: 600_000 };

const build = buildDir();
const version = /^CMAKE_PROJECT_VERSION:STATIC=(.+)$/m.exec(
  readFileSync(path.join(build, 'CMakeCache.txt'), 'utf8'),
)[1];
const withImport = existsSync(path.join(path.dirname(appPath()), 'binaries', 'tandura-import'));

/** What every install holds, relative to its prefix. */
const required = [
  'bin/tandura',
  'libexec/tandura/tandura-final-v1',
  'share/tandura/data/tandura-reference.sqlite',
  'share/tandura/_internal/bundles/final-v1/manifest.json',
  `share/applications/${APP_ID}.desktop`,
  `share/metainfo/${APP_ID}.metainfo.xml`,
  `share/icons/hicolor/scalable/apps/${APP_ID}.svg`,
  ...ICON_SIZES.map((n) => `share/icons/hicolor/${n}x${n}/apps/${APP_ID}.png`),
  'share/man/man1/tandura.1.gz',
  'share/doc/tandura/copyright',
  'share/doc/tandura/changelog.Debian.gz',
  ...(withImport ? ['libexec/tandura/tandura-import', 'share/man/man1/tandura-import.1.gz'] : []),
];
const programs = [
  ['bin/tandura', `Tandura ${version}`],
  ['libexec/tandura/tandura-final-v1', `tandura-final-v1 ${version}`],
  ...(withImport ? [['libexec/tandura/tandura-import', `tandura-import ${version}`]] : []),
];

/** Every file below `dir`, relative to it, sorted. */
function filesBelow(dir) {
  return readdirSync(dir, { recursive: true })
    .filter((name) => statSync(path.join(dir, name)).isFile())
    .sort();
}

async function assertProgramsAnswer(prefix) {
  for (const [program, expected] of programs) {
    const { stdout } = await run(path.join(prefix, program), ['--version']);
    assert.equal(stdout.trim(), expected, `${program} --version`);
    const help = await run(path.join(prefix, program), ['--help']);
    assert.match(help.stdout, new RegExp(`^Usage: ${path.basename(program)} `), `${program} --help`);
  }
}

/** The engine started below the host, as the path of its executable. */
async function engineExecutable(hostPid) {
  const { stdout } = await run('ps', ['-e', '-o', 'pid=,ppid=']);
  const children = stdout
    .trim()
    .split('\n')
    .map((line) => line.trim().split(/\s+/).map(Number))
    .filter(([, ppid]) => ppid === hostPid)
    .map(([pid]) => readlinkSync(`/proc/${pid}/exe`));
  return children.find((exe) => exe.endsWith('/tandura-final-v1'));
}

let root;
let prefix;

before(async () => {
  root = realpathSync(mkdtempSync(path.join(tmpdir(), 'tandura-destdir-')));
  prefix = path.join(root, 'usr');
  await run('cmake', ['--install', build, '--prefix', '/usr'], {
    env: { ...process.env, DESTDIR: root },
  });
});

after(() => {
  if (root) rmSync(root, { recursive: true, force: true });
});

describe('cmake --install into a temporary DESTDIR', () => {
  test('lays the application out under the prefix and nowhere else', () => {
    assert.deepEqual(readdirSync(root), ['usr']);
    const installed = filesBelow(prefix);
    for (const file of required) assert.ok(installed.includes(file), `${file} is installed`);
    for (const [program] of programs) {
      assert.ok(statSync(path.join(prefix, program)).mode & 0o111, `${program} is executable`);
    }
  });

  test('its programs answer --version with the project version, and --help with their usage', async () => {
    await assertProgramsAnswer(prefix);
  });

  test('the manual page is the program’s own --help', async () => {
    const page = gunzipSync(readFileSync(path.join(prefix, 'share/man/man1/tandura.1.gz'))).toString();
    assert.match(page, /^\.TH TANDURA "1"/m);
    for (const section of ['NAME', 'SYNOPSIS', 'OPTIONS', 'ENVIRONMENT', 'FILES']) {
      assert.match(page, new RegExp(`^\\.SH ${section}$`, 'm'), `section ${section}`);
    }
    assert.match(page, /\\-\\-serve/);
    assert.match(page, /TANDURA_RESOURCE_DIR/);
  });

  test('the menu entry and the listing validate, and name an installed program and icon', async () => {
    const desktop = path.join(prefix, `share/applications/${APP_ID}.desktop`);
    const metainfo = path.join(prefix, `share/metainfo/${APP_ID}.metainfo.xml`);
    await run('desktop-file-validate', [desktop]);
    await run('appstreamcli', ['validate', '--no-net', metainfo]);

    const entry = readFileSync(desktop, 'utf8');
    const exec = /^Exec=(\S+)/m.exec(entry)[1];
    assert.ok(existsSync(path.join(prefix, 'bin', exec)), `Exec=${exec} is installed in bin/`);
    assert.match(entry, new RegExp(`^Icon=${APP_ID.replaceAll('.', '\\.')}$`, 'm'));
    assert.match(entry, /^Categories=Science;Biology;Education;$/m);
    const listing = readFileSync(metainfo, 'utf8');
    assert.match(listing, new RegExp(`<launchable type="desktop-id">${APP_ID}\\.desktop</launchable>`));
    assert.match(listing, new RegExp(`<release version="${version.replaceAll('.', '\\.')}"`));
  });

  test('the copyright file carries the notices of every package compiled into the interface', () => {
    const copyright = readFileSync(path.join(prefix, 'share/doc/tandura/copyright'), 'utf8');
    const { dependencies } = JSON.parse(readFileSync(new URL('../package.json', import.meta.url), 'utf8'));
    for (const name of Object.keys(dependencies)) {
      assert.match(copyright, new RegExp(`^ ${name.replace(/[./]/g, '\\$&')} \\S+: \\S`, 'm'), name);
    }
    assert.match(copyright, /^License: MIT$/m);
  });

  describe('the installed host in serve mode', () => {
    let host;
    let browser;

    before(async () => {
      host = await startServe({ app: path.join(prefix, 'bin/tandura') });
      browser = await openBrowser();
    });

    after(async () => {
      await browser?.close();
      await host?.stop();
    });

    test('opens the gate in Chromium with the engine and the data of the installed layout', async () => {
      const { page } = browser;
      await page.goto(host.url);
      await page.getByRole('heading', { level: 1, name: 'Overview' }).waitFor(WAIT);
      await page.getByTestId('startup-gate').waitFor({ state: 'detached', ...WAIT });

      assert.equal(
        await host.invoke('plugin:path|resolve_directory', { directory: 'Resource' }),
        path.join(prefix, 'share/tandura'),
      );
      assert.equal(
        await engineExecutable(host.process.pid),
        path.join(prefix, 'libexec/tandura/tandura-final-v1'),
      );
    });
  });
});

describe('the Debian package', LONG, () => {
  let packageDir;
  let deb;

  before(async () => {
    packageDir = mkdtempSync(path.join(tmpdir(), 'tandura-package-'));
    await run('cpack', ['-G', 'DEB', '--config', path.join(build, 'CPackConfig.cmake'), '-B', packageDir], {
      maxBuffer: 16 << 20,
    });
    deb = path.join(
      packageDir,
      readdirSync(packageDir).find((name) => name.endsWith('.deb')),
    );
  }, LONG);

  after(() => {
    if (packageDir) rmSync(packageDir, { recursive: true, force: true });
  });

  test('carries the project version and library dependencies computed from the executables', async () => {
    const field = async (name) => (await run('dpkg-deb', ['-f', deb, name])).stdout.trim();
    assert.equal(await field('Package'), 'tandura');
    assert.equal(await field('Version'), `${version}-1`);
    const depends = await field('Depends');
    for (const library of ['libc6', 'libgtk-3-0', 'libwebkit2gtk-4.1-0', 'libsoup-3.0-0', 'libsqlite3-0']) {
      assert.match(depends, new RegExp(`(^|, )${library} \\(>= `), `${library} in ${depends}`);
    }
  });

  test('holds exactly what cmake --install lays out, owned by root', async () => {
    const { stdout } = await run('dpkg-deb', ['--contents', deb], { maxBuffer: 16 << 20 });
    const rows = stdout.trim().split('\n');
    assert.ok(rows.every((row) => row.split(/\s+/)[1] === 'root/root'));
    const files = rows
      .filter((row) => row.startsWith('-'))
      .map((row) =>
        row
          .split(/\s+/)
          .at(-1)
          .replace(/^\.\/usr\//, ''),
      )
      .sort();
    assert.deepEqual(files, filesBelow(prefix));
  });

  test('unpacked into a throw-away root, its programs run', async () => {
    const unpacked = mkdtempSync(path.join(tmpdir(), 'tandura-unpacked-'));
    try {
      await run('dpkg', ['-x', deb, unpacked]);
      await assertProgramsAnswer(path.join(unpacked, 'usr'));
    } finally {
      rmSync(unpacked, { recursive: true, force: true });
    }
  });

  test('lintian finds no error', LONG, async () => {
    const { stdout } = await run('lintian', ['--fail-on', 'error', deb], {
      maxBuffer: 16 << 20,
    }).catch((failure) => assert.fail(`lintian:\n${failure.stdout}${failure.stderr}`));
    if (stdout.trim()) console.log(`lintian (no errors):\n${stdout}`);
  });
});
