// What the import will make of the chosen files, before it runs: each column's role and each trait's definition,
// with the problems the files already show.
import { useTranslate } from '@/i18n/language';
import { FailureAlert } from '@/shell/status';
import { ImportColumnRoles } from './ImportColumnRoles';
import { ImportTraitFields } from './ImportTraitFields';
import { draftedTrait, traitKey } from './import-columns';
import type { ImportColumns } from './use-import-columns';

export function ImportColumnsSection({ columns }: { columns: ImportColumns }) {
  const { t } = useTranslate();
  const { listing, loading, failure, draft, problems, setRole, setCode, editTrait } = columns;
  return (
    <section
      aria-label={t('Columns and traits')}
      aria-busy={loading}
      className="flex max-h-[45vh] flex-col gap-3 overflow-y-auto rounded-md border border-border p-3"
    >
      <h3 className="text-sm font-medium">{t('Columns and traits')}</h3>
      {!listing && !loading && failure === undefined && (
        <p className="text-sm text-muted-foreground">{t('Choose the phenotype file to see its columns.')}</p>
      )}
      {loading && (
        <p role="status" className="text-sm text-muted-foreground">
          {t('Reading the columns…')}
        </p>
      )}
      {failure !== undefined && <FailureAlert>{failure}</FailureAlert>}
      {listing && (
        <>
          {(listing.errors ?? []).length > 0 && (
            <ul
              role="alert"
              aria-label={t('Problems')}
              className="flex flex-col gap-1 text-sm text-destructive"
            >
              {(listing.errors ?? []).map((problem, index) => (
                <li key={index}>
                  {problem.file ? `${problem.file}: ` : ''}
                  {problem.message}
                  {(problem.count ?? 1) > 1 && ` (${problem.count})`}
                </li>
              ))}
            </ul>
          )}
          <ImportColumnRoles listing={listing} draft={draft} onRole={setRole} />
          {(listing.traits ?? []).map((listed) => {
            const key = traitKey(listed);
            return (
              <ImportTraitFields
                key={key}
                trait={draftedTrait(listed, draft)}
                changed={draft.traits[key] !== undefined}
                onCode={listed.column === null ? undefined : (code) => setCode(listed.column as string, code)}
                onChange={(change) => editTrait(key, change)}
              />
            );
          })}
        </>
      )}
      {problems.length > 0 && (
        <ul role="alert" className="flex flex-col gap-1 text-sm text-destructive">
          {problems.map((problem, index) => (
            <li key={index}>{t(problem.text, problem.values)}</li>
          ))}
        </ul>
      )}
    </section>
  );
}
