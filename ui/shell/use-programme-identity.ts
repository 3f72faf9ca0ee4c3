// The identity of the programme in use, for every view that names the data: undefined until the host has said which.
import { useTranslate } from '@/i18n/language';
import type { DatasetSummary, ReferenceService } from '@/services/reference-types';
import { programmeIdentity, type ProgrammeIdentity } from './programme-identity';
import { useServices } from './services-context';
import { useActiveProgramme } from './use-active-programme';
import { useAnswer } from './use-answer';

// The summary only adds figures and file names: without it the identity still stands.
const readSummary = (reference: ReferenceService): Promise<DatasetSummary> => reference.getDatasetSummary();

export function useProgrammeIdentity(): ProgrammeIdentity | undefined {
  const { t, locale } = useTranslate();
  const programme = useActiveProgramme();
  const summary = useAnswer(useServices().reference, readSummary);
  return programme === undefined ? undefined : programmeIdentity(programme, summary, t, locale);
}
