// Cross Lab: analyse one cross of two reference lines and save it as a candidate with the engine's exact answer.
import { Suspense, lazy, useCallback, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { useLocation, useNavigate } from 'react-router';
import { ArrowLeftRightIcon, Loader2Icon, TriangleAlertIcon } from 'lucide-react';
import { engineErrorText } from '@/engine/engine-error-text';
import type { PredictResult } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import type { Candidate } from '@/services/candidate-types';
import type { LineRecord } from '@/services/reference-types';
import { TRAIT_CODES } from '@/programme/traits';
import { useServices } from '@/shell/services-context';
import { Button } from '@/shell/ui/button';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { useModelReady } from '@/shell/use-model-ready';
import { useViewRef, useViewState } from '@/shell/use-view-state';
import { useViewData } from '@/shell/view-data-loader';
import { AlertLine } from '../shared/AlertLine';
import { crossLabSnapshot } from '../shared/analysis-snapshot';
import { EMPTY_CANDIDATE_FORM, formTags, type CandidateForm } from '../shared/candidate-form';
import { CandidateFormDialog } from '../shared/CandidateFormDialog';
import { failureNotice, noticeText, saveFailureNotice, type Notice } from '@/shell/notice';
import { PairNotesList } from '../shared/PairNotesList';
import { usePairNotes } from '../shared/use-pair-notes';
import { GENOTYPE_GAP_TEXT, genotypeGap, indexLines, resolveLine, sameLineConflict } from './cross-lab-logic';
import { EstimatesCard, type Estimates, type Phase } from './EstimatesCard';
import { HistoricalEvidenceCard } from './HistoricalEvidenceCard';
import { ParentPicker } from './ParentPicker';
import { ResearchNoteDialog } from './ResearchNoteDialog';
import { CrossLabLimitations, ModelInformationCard, ParentComparisonCard } from './SidePanels';
import { useValidationStatus } from '@/shell/use-validation-status';

// The plot comes with the chart library, loaded only when an analysis is first shown.
const CrossPlot = lazy(() => import('./CrossPlot'));

const NO_ESTIMATES: Estimates = { GY: null, DTF: null, NO: null, LB: null };
const NO_LINES: readonly LineRecord[] = [];

interface SaveDialog {
  open: boolean;
  saving: boolean;
  updating: boolean;
  form: CandidateForm;
  /** A candidate that already holds the pair, offered to be updated instead. */
  existing: Candidate | null;
}
const CLOSED_SAVE_DIALOG: SaveDialog = {
  open: false,
  saving: false,
  updating: false,
  form: EMPTY_CANDIDATE_FORM,
  existing: null,
};

function queryParam(search: string, name: string): string | null {
  return new URLSearchParams(search).get(name);
}

export function CrossLabView() {
  const { t } = useTranslate();
  const location = useLocation();
  const navigate = useNavigate();
  const { reference, engine, candidates, notes } = useServices();
  const validation = useValidationStatus();
  const { data, error: loadError } = useViewData(() => reference.allLines(), [reference]);
  const lines = data ?? NO_LINES;
  const index = useMemo(() => indexLines(lines), [lines]);
  const modelReady = useModelReady();
  const [readyOnly, setReadyOnly] = useViewState('cross-lab/ready-only', false);
  const suggested = useMemo(
    () =>
      readyOnly && modelReady ? lines.filter((line) => line.hasGenotype && modelReady.has(line.id)) : lines,
    [lines, readyOnly, modelReady],
  );

  // The pair and its last analysis live in the view-state store, so leaving Cross Lab loses neither; a
  // running analysis that ends meanwhile is shown on return. Dialogs stay local and close on leaving.
  const [textA, setTextA] = useViewState('cross-lab/a', () => queryParam(location.search, 'a') ?? '');
  const [textB, setTextB] = useViewState('cross-lab/b', () => queryParam(location.search, 'b') ?? '');
  const [phase, setPhase] = useViewState<Phase>('cross-lab/phase', 'idle');
  const [estimates, setEstimates] = useViewState<Estimates>('cross-lab/estimates', NO_ESTIMATES);
  const [prediction, setPrediction] = useViewState<PredictResult | null>('cross-lab/prediction', null);
  const [historical, setHistorical] = useViewState<boolean | null>('cross-lab/historical', null);
  const [analysisMessage, setAnalysisMessage] = useViewState<string | null>('cross-lab/message', null);
  const [noteOpen, setNoteOpen] = useState(false);
  const [note, setNote] = useState('');
  const [noteSaving, setNoteSaving] = useState(false);
  const [noteMessage, setNoteMessage] = useState<Notice | null>(null);
  const [notesVersion, setNotesVersion] = useState(0);
  const [saveDialog, setSaveDialog] = useState<SaveDialog>(CLOSED_SAVE_DIALOG);
  const [savedMessage, setSavedMessage] = useState<Notice | null>(null);
  // Counters, not state: they must be read after an await without waiting for a render.
  const generation = useViewRef('cross-lab/generation', 0);
  const inFlight = useViewRef('cross-lab/in-flight', false);
  /**
   * The navigation last applied to the slots. Each click on a link is a new history entry with its own key, so
   * choosing the same line again fills the slot again; returning to the same entry keeps the breeder's edits.
   */
  const appliedNavigation = useViewRef<string | null>('cross-lab/applied-navigation', null);
  const saving = useRef(false);

  const lineA = resolveLine(textA, index);
  const lineB = resolveLine(textB, index);
  const conflict = sameLineConflict(textA, textB);
  const gap = genotypeGap(lineA, lineB);
  const bothResolved = lineA !== undefined && lineB !== undefined;
  const allowed = bothResolved && !conflict && gap === 'none' && phase !== 'analyzing';
  const notedPair = bothResolved && !conflict;
  const pairNotes = usePairNotes(
    notedPair ? lineA.id : undefined,
    notedPair ? lineB.id : undefined,
    notesVersion,
  );

  /** Voids any running analysis and forgets everything that belonged to the previous pair. */
  const invalidate = useCallback(() => {
    generation.current += 1;
    setPrediction(null);
    setHistorical(null);
    setPhase('idle');
    setEstimates(NO_ESTIMATES);
    // The save dialog describes the dropped result; it must not outlive it.
    setSaveDialog((dialog) => (dialog.open && !dialog.saving ? { ...dialog, open: false } : dialog));
  }, [generation, setPrediction, setHistorical, setPhase, setEstimates]);

  // Before paint: the view is never shown, nor clickable, with the previous pair after an address named a new one.
  useLayoutEffect(() => {
    const navigation = location.key + location.search;
    if (appliedNavigation.current === navigation) return;
    appliedNavigation.current = navigation;
    const a = queryParam(location.search, 'a');
    const b = queryParam(location.search, 'b');
    // An address without parents (the sidebar link) changes nothing; one parent leaves the other slot alone.
    if (a === null && b === null) return;
    invalidate();
    if (a !== null) setTextA(a);
    if (b !== null) setTextB(b);
  }, [location.key, location.search, invalidate, appliedNavigation, setTextA, setTextB]);

  const editA = (text: string) => {
    setTextA(text);
    invalidate();
  };
  const editB = (text: string) => {
    setTextB(text);
    invalidate();
  };
  const swap = () => {
    setTextA(textB);
    setTextB(textA);
    invalidate();
  };

  async function runAnalysis() {
    if (!allowed || inFlight.current || !lineA || !lineB) return;
    inFlight.current = true;
    const mine = generation.current;
    const outdated = () => generation.current !== mine;
    setPhase('analyzing');
    setAnalysisMessage(null);
    setPrediction(null);
    try {
      await engine.start();
      if (outdated()) return;
      const lookup = await engine.historical(lineA.id, lineB.id);
      if (outdated()) return;
      setHistorical(lookup.is_historical_pair);
      const result = await engine.predict(lineA.id, lineB.id);
      if (outdated()) return;
      const next = { ...NO_ESTIMATES };
      for (const code of TRAIT_CODES) {
        const value = result.predictions?.[code]?.value;
        next[code] = typeof value === 'number' ? value : null;
      }
      setPrediction(result);
      setEstimates(next);
      setPhase('done');
    } catch (failure) {
      if (outdated()) return;
      setAnalysisMessage(engineErrorText(failure));
      setEstimates(NO_ESTIMATES);
      setPhase('error');
    } finally {
      inFlight.current = false;
    }
  }

  const reset = () => {
    invalidate();
    setTextA('');
    setTextB('');
    setNoteOpen(false);
    setSaveDialog((dialog) => ({ ...dialog, open: false }));
  };

  const openSave = () => {
    if (phase !== 'done' || !prediction || !lineA || !lineB) return;
    setSavedMessage(null);
    setSaveDialog({
      open: true,
      saving: false,
      updating: false,
      existing: null,
      form: {
        ...EMPTY_CANDIDATE_FORM,
        parentA: lineA.id,
        parentB: lineB.id,
        name: lineA.id + ' × ' + lineB.id,
      },
    });
    // Offered once the store answers; a failed lookup only means no offer.
    const pair = [lineA.id, lineB.id] as const;
    candidates.findByPair(...pair).then(
      (found) =>
        setSaveDialog((dialog) =>
          dialog.open && dialog.form.parentA === pair[0] && dialog.form.parentB === pair[1]
            ? { ...dialog, existing: found[0] ?? null }
            : dialog,
        ),
      () => undefined,
    );
  };

  async function save() {
    // The result current at confirmation is the one saved; without one there is nothing truthful to save.
    const result = prediction;
    if (saving.current || !result || historical === null) return;
    saving.current = true;
    const form = saveDialog.form;
    setSaveDialog((dialog) => ({ ...dialog, saving: true, form: { ...dialog.form, message: null } }));
    try {
      await candidates.create({
        name: form.name,
        parentA: result.parent_ids[0],
        parentB: result.parent_ids[1],
        notes: form.notes,
        source: 'cross-lab',
        reviewStatus: form.reviewStatus,
        tags: formTags(form),
        analysis: crossLabSnapshot(result, historical),
      });
      setSaveDialog((dialog) => ({ ...dialog, open: false }));
      setSavedMessage({ text: 'Saved as the candidate "{name}".', values: { name: form.name.trim() } });
    } catch (failure) {
      const message = saveFailureNotice(failure, form.name);
      setSaveDialog((dialog) => ({ ...dialog, form: { ...dialog.form, message } }));
    } finally {
      saving.current = false;
      setSaveDialog((dialog) => ({ ...dialog, saving: false }));
    }
  }

  /** Replaces the existing candidate's analysis with this one; its name, notes, tags and status stay. */
  async function updateExisting() {
    const result = prediction;
    const target = saveDialog.existing;
    if (saving.current || !result || historical === null || !target) return;
    saving.current = true;
    setSaveDialog((dialog) => ({ ...dialog, updating: true, form: { ...dialog.form, message: null } }));
    try {
      const updated = await candidates.replaceAnalysis(target.id, crossLabSnapshot(result, historical));
      if (!updated) throw new Error(t('This candidate no longer exists.'));
      setSaveDialog((dialog) => ({ ...dialog, open: false }));
      setSavedMessage({ text: 'Updated the existing candidate "{name}".', values: { name: updated.name } });
    } catch (failure) {
      const message = failureNotice('Could not update the candidate. ', failure);
      setSaveDialog((dialog) => ({ ...dialog, form: { ...dialog.form, message } }));
    } finally {
      saving.current = false;
      setSaveDialog((dialog) => ({ ...dialog, updating: false }));
    }
  }

  const closeSave = () => setSaveDialog((dialog) => ({ ...dialog, open: false }));

  const openNote = () => {
    setNote('');
    setNoteMessage(null);
    setNoteOpen(true);
  };

  async function saveNote() {
    if (!lineA || !lineB || noteSaving) return;
    setNoteSaving(true);
    setNoteMessage(null);
    try {
      await notes.add(lineA.id, lineB.id, note);
      setNoteOpen(false);
      setNotesVersion((version) => version + 1);
    } catch (failure) {
      setNoteMessage(failureNotice('Could not save the note. ', failure));
    } finally {
      setNoteSaving(false);
    }
  }

  const latestNote = pairNotes.notes?.[0]?.text ?? null;

  return (
    <div className="@container mx-auto w-full max-w-[1208px]">
      <div className="grid gap-4 @[60rem]:grid-cols-[minmax(0,1fr)_300px]">
        <div className="flex min-w-0 flex-col gap-4">
          {loadError && <AlertLine>{t(loadError)}</AlertLine>}
          {analysisMessage && <AlertLine>{t(analysisMessage)}</AlertLine>}

          <div className="flex flex-col gap-3 rounded-xl border border-border bg-card p-4 shadow-(--tnd-card-shadow) md:flex-row md:items-start">
            <ParentPicker
              slot="A"
              text={textA}
              onTextChange={editA}
              lines={suggested}
              resolved={lineA}
              conflict={false}
              modelReady={modelReady}
            />
            <Button
              variant="outline"
              size="icon"
              className="self-center md:mt-7 md:self-start"
              aria-label={t('Swap Parent A and Parent B')}
              title={t('Swap Parent A and Parent B')}
              onClick={swap}
            >
              <ArrowLeftRightIcon aria-hidden />
            </Button>
            <ParentPicker
              slot="B"
              text={textB}
              onTextChange={editB}
              lines={suggested}
              resolved={lineB}
              conflict={conflict}
              modelReady={modelReady}
            />
          </div>
          {modelReady && (
            <label className="-mt-2 flex w-fit items-center gap-2 text-sm text-muted-foreground">
              <input
                type="checkbox"
                className="size-4 accent-primary"
                checked={readyOnly}
                onChange={(event) => setReadyOnly(event.target.checked)}
              />
              {t('Suggest model-ready lines only')}
            </label>
          )}

          {gap !== 'none' && (
            <div
              role="status"
              className="flex items-start gap-2 rounded-lg border border-caution-border bg-caution-bg px-3 py-2 text-sm text-caution"
            >
              <TriangleAlertIcon className="mt-0.5 size-4 shrink-0" aria-hidden />
              {t(GENOTYPE_GAP_TEXT[gap])}
            </div>
          )}

          <div className="flex flex-wrap items-center gap-x-3 gap-y-2">
            {phase === 'error' ? (
              <>
                <Button onClick={runAnalysis} disabled={!allowed}>
                  {t('Retry Analysis')}
                </Button>
                <span className="text-sm text-destructive">
                  {t('Analysis failed · no results available.')}
                </span>
              </>
            ) : (
              <Button onClick={runAnalysis} disabled={!allowed}>
                {phase === 'analyzing' && <Loader2Icon className="animate-spin" aria-hidden />}
                {phase === 'analyzing' ? t('Analyzing…') : t('Analyze Cross')}
              </Button>
            )}
            <Button variant="outline" onClick={reset} disabled={phase === 'analyzing'}>
              {t('Reset')}
            </Button>
            <span className="text-xs text-muted-foreground">
              {t('Two distinct genotyped parent lines are required.')}
            </span>
            {conflict && (
              <span className="text-xs text-destructive">{t('Choose two distinct lines to continue.')}</span>
            )}
          </div>

          <HistoricalEvidenceCard
            bothResolved={bothResolved}
            historical={historical}
            hasPrediction={prediction !== null}
          />
          <EstimatesCard
            phase={phase}
            estimates={estimates}
            entries={prediction?.predictions}
            anyResolved={lineA !== undefined || lineB !== undefined}
            validation={validation}
          />
          {notedPair && (
            <Card size="sm">
              <CardHeader>
                <CardTitle>{t('Research Notes')}</CardTitle>
              </CardHeader>
              <CardContent>
                <PairNotesList {...pairNotes} />
              </CardContent>
            </Card>
          )}
          {phase === 'done' && prediction && lineA && lineB && (
            <Card size="sm">
              <CardHeader>
                <CardTitle>{t('Parents, cross mean and progeny spread')}</CardTitle>
              </CardHeader>
              <CardContent>
                <Suspense fallback={<div className="h-60" />}>
                  <CrossPlot lineA={lineA} lineB={lineB} entries={prediction.predictions} />
                </Suspense>
              </CardContent>
            </Card>
          )}

          {savedMessage && (
            <p role="status" className="text-sm text-muted-foreground">
              {noticeText(savedMessage, t)}
            </p>
          )}

          <div className="flex flex-wrap gap-2">
            <Button onClick={openSave} disabled={phase !== 'done' || prediction === null}>
              {t('Save Candidate')}
            </Button>
            <Button
              variant="outline"
              onClick={openNote}
              disabled={!bothResolved || conflict || phase === 'error'}
            >
              {t('Add Research Note')}
            </Button>
            <Button
              variant="outline"
              disabled={!bothResolved}
              onClick={() => lineA && navigate('/pedigree?select=' + encodeURIComponent(lineA.id))}
            >
              {t('View Parent Pedigree')}
            </Button>
          </div>
        </div>

        <aside className="flex min-w-0 flex-col gap-4">
          <ParentComparisonCard lineA={lineA} lineB={lineB} textA={textA} textB={textB} />
          <ModelInformationCard validation={validation} />
          <CrossLabLimitations />
        </aside>

        <ResearchNoteDialog
          open={noteOpen}
          onOpenChange={setNoteOpen}
          note={note}
          onNoteChange={setNote}
          idA={lineA?.id}
          idB={lineB?.id}
          saving={noteSaving}
          message={noteMessage && noticeText(noteMessage, t)}
          onSave={() => void saveNote()}
        />
        <CandidateFormDialog
          variant="cross-lab"
          open={saveDialog.open}
          form={saveDialog.form}
          saving={saveDialog.saving}
          onChange={(update) => setSaveDialog((dialog) => ({ ...dialog, form: update(dialog.form) }))}
          onDismiss={closeSave}
          onCancel={closeSave}
          onSave={save}
          latestNote={latestNote}
          existing={saveDialog.existing}
          updating={saveDialog.updating}
          onUpdateExisting={() => void updateExisting()}
        />
      </div>
    </div>
  );
}
