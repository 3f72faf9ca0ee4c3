// The plan on show: its totals, each cross with its figures, each parent with its uses, and the actions that
// save the whole plan or export it.
import { Link } from 'react-router';
import { Loader2Icon, SaveAllIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { noticeText } from '@/shell/notice';
import { Button } from '@/shell/ui/button';
import {
  Table,
  TableBody,
  TableCaption,
  TableCell,
  TableHead,
  TableHeader,
  TableRow,
} from '@/shell/ui/table';
import { ExportCrossesMenu } from '../export/ExportCrossesMenu';
import type { CrossesExport } from '../export/export-files';
import { holdsCandidate, IDLE } from '../row-saves';
import type { RowSaves } from '../use-row-saves';
import { parentUses, type PlanRow, type ShownPlan } from './plan-rows';
import { useSavePlan } from './use-save-plan';

function Totals({ plan, crosses }: { plan: ShownPlan; crosses: number }) {
  const { t } = useTranslate();
  const format = useFormat();
  const figures: [string, string][] = [
    [t('Crosses'), format.count(crosses)],
    [t('Expected gain'), format.score(plan.gain)],
    [t('Group coancestry'), format.score(plan.coancestry)],
    [t('Distinct parents'), format.count(plan.distinctParents)],
  ];
  if (plan.bound !== null) figures.push([t('Bound on the gain'), format.score(plan.bound)]);
  if (plan.gap !== null) figures.push([t('Gap to the bound'), format.percent(plan.gap * 100) + '%']);
  return (
    <div className="flex flex-col gap-1">
      <dl aria-label={t('Plan totals')} className="flex flex-wrap gap-x-6 gap-y-1 text-sm">
        {figures.map(([label, value]) => (
          <div key={label} className="flex gap-1.5">
            <dt className="text-muted-foreground">{label}</dt>
            <dd className="font-semibold tabular-nums">{value}</dd>
          </div>
        ))}
      </dl>
      {plan.exact !== null && (
        <p className="text-xs text-muted-foreground">
          {plan.exact
            ? t('The best plan under these settings: the search covered every plan.')
            : t('The best plan the search found; no plan under these settings gains more than the bound.')}
        </p>
      )}
      {plan.method !== null && (
        <details className="text-xs text-muted-foreground">
          <summary className="cursor-pointer">{t('Details')}</summary>
          {/* The engine's own words for its method, as Model Insights keeps the technical figures. */}
          {t('Solved by: {method}', { method: plan.method })}
        </details>
      )}
    </div>
  );
}

function CrossesTable({ rows, saves }: { rows: readonly PlanRow[]; saves: RowSaves }) {
  const { t } = useTranslate();
  const format = useFormat();
  const codes = rows.length > 0 ? Object.keys(rows[0].analysis.predictions) : [];
  return (
    <Table>
      <TableCaption className="sr-only">{t('Crosses of the plan')}</TableCaption>
      <TableHeader>
        <TableRow>
          <TableHead>{t('Cross')}</TableHead>
          <TableHead>{t('Female (parent A)')}</TableHead>
          <TableHead>{t('Male (parent B)')}</TableHead>
          <TableHead>{t('Prioritization Score')}</TableHead>
          <TableHead>{t('Kinship')}</TableHead>
          {codes.map((code) => (
            <TableHead key={code}>{code}</TableHead>
          ))}
          <TableHead>{t('Saved')}</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {rows.map((row) => {
          const state = saves.states[row.candidateId] ?? IDLE;
          return (
            <TableRow key={row.candidateId} data-cross={row.candidateId}>
              <TableCell className="font-mono">
                {row.candidateId}
                {row.included && (
                  <span className="ml-1 text-xs text-muted-foreground">({t('required')})</span>
                )}
              </TableCell>
              <TableCell className="font-mono text-xs">{row.parentA}</TableCell>
              <TableCell className="font-mono text-xs">{row.parentB}</TableCell>
              <TableCell className="tabular-nums">{format.score(row.analysis.applicationScore)}</TableCell>
              <TableCell className="tabular-nums">{format.score(row.pairKinship)}</TableCell>
              {codes.map((code) => (
                <TableCell key={code} className="tabular-nums">
                  {format.trait(code, row.analysis.predictions[code]?.value)}
                </TableCell>
              ))}
              <TableCell>
                {holdsCandidate(state) ? (
                  <Link
                    className="text-xs font-medium text-primary underline-offset-4 hover:underline"
                    to={'/candidates?select=' + encodeURIComponent(state.candidateId)}
                  >
                    {t('Saved')}
                  </Link>
                ) : state.kind === 'saving' ? (
                  <span className="text-xs text-muted-foreground">{t('Saving…')}</span>
                ) : (
                  <span className="text-xs text-muted-foreground">{t('No')}</span>
                )}
              </TableCell>
            </TableRow>
          );
        })}
      </TableBody>
    </Table>
  );
}

function ParentsTable({ plan }: { plan: ShownPlan }) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <Table>
      <TableCaption className="sr-only">{t('Parents of the plan and their uses')}</TableCaption>
      <TableHeader>
        <TableRow>
          <TableHead>{t('Parent')}</TableHead>
          <TableHead>{t('As female')}</TableHead>
          <TableHead>{t('As male')}</TableHead>
          <TableHead>{t('Uses')}</TableHead>
        </TableRow>
      </TableHeader>
      <TableBody>
        {parentUses(plan.crosses).map((use) => (
          <TableRow key={use.lineId}>
            <TableCell className="font-mono text-xs">{use.lineId}</TableCell>
            <TableCell className="tabular-nums">{format.count(use.asFemale)}</TableCell>
            <TableCell className="tabular-nums">{format.count(use.asMale)}</TableCell>
            <TableCell className="font-semibold tabular-nums">{format.count(use.total)}</TableCell>
          </TableRow>
        ))}
      </TableBody>
    </Table>
  );
}

export function PlanTable({
  plan,
  rows,
  name,
  saves,
  buildExport,
}: {
  plan: ShownPlan;
  rows: readonly PlanRow[];
  name: string;
  saves: RowSaves;
  buildExport: () => CrossesExport;
}) {
  const { t } = useTranslate();
  const { saving, said, savePlan } = useSavePlan(rows, name, saves);
  return (
    <div className="flex flex-col gap-4">
      <Totals plan={plan} crosses={rows.length} />
      <div className="flex flex-wrap items-start justify-between gap-2">
        <div className="flex flex-col gap-1">
          <Button size="sm" disabled={saving || rows.length === 0} onClick={() => void savePlan()}>
            {saving ? <Loader2Icon className="animate-spin" aria-hidden /> : <SaveAllIcon aria-hidden />}
            {t('Save plan')}
          </Button>
          {said !== null && (
            <p role="status" className="text-sm">
              {noticeText(said, t)}{' '}
              <Link to="/candidates" className="text-primary underline-offset-4 hover:underline">
                {t('Candidate Workspace')}
              </Link>
            </p>
          )}
        </div>
        <ExportCrossesMenu label="Export plan" disabled={rows.length === 0} build={buildExport} />
      </div>
      <div className="relative w-full overflow-x-auto">
        <CrossesTable rows={rows} saves={saves} />
      </div>
      <h3 className="text-sm font-semibold">{t('Parents and their uses')}</h3>
      <div className="relative w-full overflow-x-auto">
        <ParentsTable plan={plan} />
      </div>
    </div>
  );
}
