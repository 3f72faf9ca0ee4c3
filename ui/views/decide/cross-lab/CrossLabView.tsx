// Cross Lab: analyse one cross of two reference lines and save it as a candidate with the engine's exact answer.
import { useTranslate } from '@/i18n/language';
import { noticeText } from '@/shell/notice';
import { useValidationStatus } from '@/shell/use-validation-status';
import { AlertLine } from '../shared/AlertLine';
import { CandidateFormDialog } from '../shared/CandidateFormDialog';
import { AnalysisBar } from './AnalysisBar';
import { CrossPlotCard, ResearchNotesCard } from './AnalysisCards';
import { CandidateActions } from './CandidateActions';
import { EstimatesCard } from './EstimatesCard';
import { HistoricalEvidenceCard } from './HistoricalEvidenceCard';
import { PairSlots } from './PairSlots';
import { ResearchNoteDialog } from './ResearchNoteDialog';
import { CrossLabLimitations, ModelInformationCard, ParentComparisonCard } from './SidePanels';
import { useCandidateSave } from './use-candidate-save';
import { useCrossLab } from './use-cross-lab';
import { useResearchNote } from './use-research-note';
import { useSaveShortcut } from './use-save-shortcut';

export function CrossLabView() {
  const { t } = useTranslate();
  const validation = useValidationStatus();
  // Dialogs stay local and close on leaving; the pair and its analysis outlive the view.
  const saving = useCandidateSave();
  const lab = useCrossLab(saving.closeStale);
  const { lineA, lineB, phase, prediction, historical } = lab;
  const notedPair = lab.bothResolved && !lab.conflict;
  const note = useResearchNote(
    notedPair ? lineA?.id : undefined,
    notedPair ? lineB?.id : undefined,
    saving.savedMessage,
  );
  const shown = { result: prediction, historical };

  const reset = () => {
    lab.clear();
    note.setOpen(false);
    saving.close();
  };
  const openSave = () => {
    if (phase !== 'done' || !prediction || !lineA || !lineB) return;
    saving.open(lineA.id, lineB.id);
  };
  useSaveShortcut(openSave);

  return (
    <div className="@container mx-auto w-full max-w-[1208px]">
      <div className="grid gap-4 @[60rem]:grid-cols-[minmax(0,1fr)_300px]">
        <div className="flex min-w-0 flex-col gap-4">
          {lab.loadError && <AlertLine>{t(lab.loadError)}</AlertLine>}
          {lab.message && <AlertLine>{noticeText(lab.message, t)}</AlertLine>}
          <PairSlots lab={lab} />
          <AnalysisBar lab={lab} onReset={reset} />
          <HistoricalEvidenceCard
            bothResolved={lab.bothResolved}
            historical={historical}
            hasPrediction={prediction !== null}
            descendants={lab.descendants}
          />
          <EstimatesCard
            phase={phase}
            estimates={lab.estimates}
            entries={prediction?.predictions}
            anyResolved={lineA !== undefined || lineB !== undefined}
            validation={validation}
          />
          {notedPair && <ResearchNotesCard pairNotes={note.pairNotes} />}
          <CrossPlotCard lab={lab} />
          <CandidateActions
            lab={lab}
            savedMessage={saving.savedMessage}
            onSave={openSave}
            onNote={note.start}
          />
        </div>

        <aside className="flex min-w-0 flex-col gap-4">
          <ParentComparisonCard lineA={lineA} lineB={lineB} textA={lab.textA} textB={lab.textB} />
          <ModelInformationCard validation={validation} />
          <CrossLabLimitations />
        </aside>

        <ResearchNoteDialog
          open={note.open}
          onOpenChange={note.setOpen}
          note={note.text}
          onNoteChange={note.setText}
          idA={lineA?.id}
          idB={lineB?.id}
          saving={note.saving}
          message={note.message && noticeText(note.message, t)}
          onSave={() => void note.save()}
        />
        <CandidateFormDialog
          variant="cross-lab"
          open={saving.dialog.open}
          form={saving.dialog.form}
          saving={saving.dialog.saving}
          onChange={saving.changeForm}
          onDismiss={saving.close}
          onCancel={saving.close}
          onSave={() => void saving.save(shown)}
          latestNote={note.latest}
          existing={saving.dialog.existing}
          updating={saving.dialog.updating}
          onUpdateExisting={() => void saving.updateExisting(shown)}
        />
      </div>
    </div>
  );
}
