// The columns of the chosen files as the import would read them, listed again whenever the files or the roles the
// breeder gave change; a listing that answers after a newer one was asked for is dropped.
import { useEffect, useRef, useState } from 'react';
import type {
  ColumnListing,
  ImportChoices,
  ImportFile,
  ImportFileRole,
  ProgrammeService,
  TraitDefinition,
} from '@/services/programme-service';
import {
  changedTraits,
  columnChoices,
  draftProblems,
  EMPTY_DRAFT,
  type ColumnDraft,
  type ColumnRole,
} from './import-columns';

export type ListedFiles = Partial<Record<Exclude<ImportFileRole, 'genotypes'>, ImportFile>>;

export function useImportColumns(programmes: ProgrammeService, files: ListedFiles) {
  const [listing, setListing] = useState<ColumnListing>();
  const [loading, setLoading] = useState(false);
  const [failure, setFailure] = useState<string>();
  const [draft, setDraft] = useState<ColumnDraft>(EMPTY_DRAFT);
  const generation = useRef(0);

  const filesKey = JSON.stringify(files);
  const rolesKey = JSON.stringify(columnChoices(draft, false));
  const [listedFilesKey, setListedFilesKey] = useState(filesKey);
  // Other files are other columns: what the breeder chose for the previous ones no longer applies.
  if (listedFilesKey !== filesKey) {
    setListedFilesKey(filesKey);
    setDraft(EMPTY_DRAFT);
  }

  useEffect(() => {
    const asked = JSON.parse(filesKey) as ListedFiles;
    const mine = ++generation.current;
    if (asked.phenotypes === undefined) {
      setListing(undefined);
      setFailure(undefined);
      setLoading(false);
      return;
    }
    setLoading(true);
    setFailure(undefined);
    programmes
      .listColumns(asked, JSON.parse(rolesKey) as Record<string, string>)
      .then((listed) => {
        if (mine !== generation.current) return;
        setListing(listed);
        setLoading(false);
      })
      .catch((error: unknown) => {
        if (mine !== generation.current) return;
        setListing(undefined);
        setFailure(error instanceof Error ? error.message : String(error));
        setLoading(false);
      });
  }, [programmes, filesKey, rolesKey]);

  const setRole = (column: string, role: ColumnRole) =>
    setDraft((current) => ({ ...current, roles: { ...current.roles, [column]: role } }));
  const setCode = (column: string, code: string) =>
    setDraft((current) => ({ ...current, codes: { ...current.codes, [column]: code } }));
  const editTrait = (key: string, change: Partial<TraitDefinition>) =>
    setDraft((current) => ({
      ...current,
      traits: { ...current.traits, [key]: { ...current.traits[key], ...change } },
    }));

  const choices = (): ImportChoices => {
    const columns = columnChoices(draft);
    const traits = changedTraits(listing, draft);
    return {
      ...(Object.keys(columns).length > 0 ? { columns } : {}),
      ...(traits.length > 0 ? { traits } : {}),
    };
  };

  return {
    listing,
    loading,
    failure,
    draft,
    problems: draftProblems(listing, draft),
    setRole,
    setCode,
    editTrait,
    choices,
  };
}

export type ImportColumns = ReturnType<typeof useImportColumns>;
