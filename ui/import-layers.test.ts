// The lint rule on imports between the interface's folders: it refuses each kind of wrong import and lets the
// allowed directions through.
import path from 'node:path';
import { ESLint } from 'eslint';
import { describe, expect, it } from 'vitest';

const repoRoot = path.resolve(__dirname, '..');
const eslint = new ESLint({ cwd: repoRoot });

async function restrictedImports(file: string, specifier: string): Promise<number> {
  const [result] = await eslint.lintText(`import '${specifier}';\n`, { filePath: path.join(repoRoot, file) });
  return result.messages.filter((message) => message.ruleId === 'import/no-restricted-paths').length;
}

describe('import rule between interface folders', () => {
  it.each([
    [
      'a view tree imports another view tree',
      'ui/views/explore/lines/Probe.tsx',
      '@/views/decide/cross-lab/CrossPlot',
    ],
    [
      'the same, by a relative path',
      'ui/views/decide/cross-lab/Probe.tsx',
      '../../explore/lines/line-filters',
    ],
    [
      'a shared view folder imports a view tree',
      'ui/views/decide/shared/probe.ts',
      '../candidates/CandidateList',
    ],
    ['the services import a view', 'ui/services/probe.ts', '@/views/explore/lines/line-filters'],
    ['the engine link imports a view', 'ui/engine/probe.ts', '@/views/shared/pasted-ids'],
    ['the engine link imports the services that build it', 'ui/engine/probe.ts', '@/services/services'],
    ['the host client imports the engine link', 'ui/host/probe.ts', '@/engine/engine-client'],
    ['the catalogue imports the shell', 'ui/i18n/probe.ts', '@/shell/status'],
    ['a shell page imports a view piece', 'ui/shell/pages/Probe.tsx', '@/views/shared/pasted-ids'],
    ['the shell imports the root composition', 'ui/shell/Probe.tsx', '@/app/routes'],
    ['shipped code imports a test fake', 'ui/shell/Probe.tsx', '@/test-support/fake-host'],
  ])('refuses: %s', async (_case, file, specifier) => {
    expect(await restrictedImports(file, specifier)).toBe(1);
  });

  it.each([
    ['a view its own folder', 'ui/views/explore/lines/Probe.tsx', './line-filters'],
    ['a view its section’s shared folder', 'ui/views/explore/lines/Probe.tsx', '../shared/links'],
    ['a view the views’ shared folder', 'ui/views/decide/cross-lab/Probe.tsx', '@/views/shared/pasted-ids'],
    ['a view the shell', 'ui/views/decide/candidates/Probe.tsx', '@/shell/status'],
    ['the services the engine link and host client', 'ui/services/probe.ts', '@/engine/engine-client'],
    ['the engine link the trait table', 'ui/engine/probe.ts', '@/programme/traits'],
    ['the catalogue its preference', 'ui/i18n/probe.ts', '@/preferences/language'],
    ['the root composition a view', 'ui/app/probe.tsx', '@/views/explore/lines/LineExplorerView'],
    ['a test a fake', 'ui/shell/probe.test.tsx', '@/test-support/fake-host'],
  ])('allows: %s', async (_case, file, specifier) => {
    expect(await restrictedImports(file, specifier)).toBe(0);
  });
});
