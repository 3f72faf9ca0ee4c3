// The import's first step: the programme's name and its files, each typed or chosen in the file dialog.
import { useTranslate } from '@/i18n/language';
import { FailureAlert } from '@/shell/status';
import { Button } from '@/shell/ui/button';
import { DialogFooter } from '@/shell/ui/dialog';
import { Input } from '@/shell/ui/input';
import { Label } from '@/shell/ui/label';
import { ImportColumnsSection } from './ImportColumnsSection';
import { ProgenySelect } from './ProgenySelect';
import type { FileRole, ProgrammeImport } from './use-programme-import';

const FILE_FIELDS: readonly { role: FileRole; label: string; optional?: boolean }[] = [
  { role: 'pedigree', label: 'Pedigree (CSV, optional)', optional: true },
  { role: 'phenotypes', label: 'Phenotypes (CSV)' },
  { role: 'genotypes', label: 'Genotypes (VCF or HapMap)' },
  { role: 'map', label: 'Genetic map (CSV, optional)', optional: true },
];

export function ImportFilesForm({ flow }: { flow: ProgrammeImport }) {
  const { t } = useTranslate();
  const { name, setName, files, typePath, failure, ready, choose, start } = flow;
  return (
    <form
      className="flex flex-col gap-3"
      onSubmit={(event) => {
        event.preventDefault();
        if (ready) void start();
      }}
    >
      <Label>
        {t('Programme name')}
        <Input value={name} onChange={(event) => setName(event.target.value)} maxLength={200} />
      </Label>
      {FILE_FIELDS.map(({ role, label }) => (
        <div key={role} className="flex items-end gap-2">
          <Label className="flex-1">
            {t(label)}
            <Input
              value={files[role].path}
              className="font-mono text-xs"
              // A path typed over a chosen one is read only where the host allows (its import folder).
              onChange={(event) => typePath(role, event.target.value)}
            />
          </Label>
          <Button
            type="button"
            variant="outline"
            size="sm"
            aria-label={t('Choose {file}', { file: t(label) })}
            onClick={() => void choose(role)}
          >
            {t('Choose…')}
          </Button>
        </div>
      ))}
      <ImportColumnsSection columns={flow.columns} />
      <ProgenySelect value={flow.progeny} onChange={flow.setProgeny} />
      {failure !== undefined && <FailureAlert>{failure}</FailureAlert>}
      <DialogFooter>
        <Button type="submit" disabled={!ready}>
          {t('Start import')}
        </Button>
      </DialogFooter>
    </form>
  );
}
