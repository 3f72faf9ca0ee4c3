// Plan mode's step: the plan's name, N, uses per parent, the kinship cap, the diversity target and whether a
// female pool is crossed with a male pool; then "Make crossing plan".
import { Loader2Icon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { noticeText } from '@/shell/notice';
import { AlertLine } from '../../shared/AlertLine';
import { useRankingConfirmation } from '@/shell/trait-evidence';
import { Button } from '@/shell/ui/button';
import { Input } from '@/shell/ui/input';
import { Label } from '@/shell/ui/label';
import { LabelledSelect } from '@/shell/ui/labelled-select';
import { Textarea } from '@/shell/ui/textarea';
import { NumberField } from '../NumberField';
import { StepCard } from '../StepCard';
import {
  MAX_PLAN_CROSSES,
  countFromInput,
  limitFromInput,
  planName,
  type DiversityTarget,
} from './plan-settings';
import type { CrossingPlanState } from './use-crossing-plan';

const NO_LIMIT = -1;
const showLimit = (value: number) => (value === NO_LIMIT ? '' : String(value));
const limitParse = (min: number, max: number) => (raw: string) => limitFromInput(raw, min, max) ?? NO_LIMIT;

type DiversityKind = DiversityTarget['kind'];
const DIVERSITY_DEFAULTS: Record<DiversityKind, DiversityTarget> = {
  none: { kind: 'none' },
  'coancestry-max': { kind: 'coancestry-max', value: 0.1 },
  'coancestry-weight': { kind: 'coancestry-weight', value: 1 },
};

export function PlanSettingsCard({
  plan,
  disabled,
  onPlanned,
}: {
  plan: CrossingPlanState;
  disabled: boolean;
  /** Told when a run put a new plan on screen. */
  onPlanned: () => void;
}) {
  const { t } = useTranslate();
  const { settings, change, busy } = plan;
  const evidence = useRankingConfirmation();
  const { diversity } = settings;
  return (
    <StepCard step={3} title={t('Crossing plan')}>
      <div className="grid gap-3 sm:grid-cols-2">
        <Label>
          {t('Plan name')}
          <Input
            value={settings.name}
            // The name it takes when left empty: data, like the name typed.
            placeholder={planName({ ...settings, name: '' }, t)}
            onChange={(event) => change({ name: event.target.value })}
            disabled={busy}
          />
        </Label>
        <Label>
          {t('Number of crosses')}
          <NumberField
            value={settings.crosses}
            parse={(raw) => countFromInput(raw, 1, MAX_PLAN_CROSSES, settings.crosses)}
            onValue={(crosses) => change({ crosses })}
            min={1}
            max={MAX_PLAN_CROSSES}
            step={1}
            disabled={busy}
          />
        </Label>
        <Label>
          {t('Uses per parent, at least')}
          <NumberField
            value={settings.minUses}
            parse={(raw) => countFromInput(raw, 0, MAX_PLAN_CROSSES, 0)}
            onValue={(minUses) => change({ minUses })}
            min={0}
            step={1}
            disabled={busy}
          />
        </Label>
        <Label>
          {t('Uses per parent, at most')}
          <NumberField
            value={settings.maxUses ?? NO_LIMIT}
            parse={(raw) => {
              const value = limitFromInput(raw, 1, MAX_PLAN_CROSSES);
              return value === null ? NO_LIMIT : Math.floor(value);
            }}
            show={showLimit}
            onValue={(value) => change({ maxUses: value === NO_LIMIT ? null : value })}
            min={1}
            step={1}
            placeholder={t('No limit')}
            disabled={busy}
          />
        </Label>
        <Label>
          {t('Kinship of two parents, at most')}
          <NumberField
            value={settings.maxPairKinship ?? NO_LIMIT}
            parse={limitParse(0, 2)}
            show={showLimit}
            onValue={(value) => change({ maxPairKinship: value === NO_LIMIT ? null : value })}
            min={0}
            max={2}
            step={0.05}
            placeholder={t('No limit')}
            disabled={busy}
          />
        </Label>
      </div>
      <div className="grid gap-3 sm:grid-cols-2">
        <LabelledSelect
          label={t('Diversity target')}
          value={diversity.kind}
          disabled={busy}
          options={[
            { value: 'none', label: t('None: gain only') },
            { value: 'coancestry-max', label: t('Group coancestry at most') },
            { value: 'coancestry-weight', label: t('Weight on group coancestry') },
          ]}
          onValueChange={(kind: DiversityKind) => change({ diversity: DIVERSITY_DEFAULTS[kind] })}
        />
        {diversity.kind !== 'none' && (
          <Label>
            {diversity.kind === 'coancestry-max' ? t('Group coancestry, at most') : t('Weight on coancestry')}
            <NumberField
              value={diversity.value}
              parse={(raw) => limitFromInput(raw, 0, diversity.kind === 'coancestry-max' ? 1 : 1000) ?? 0}
              onValue={(value) => change({ diversity: { ...diversity, value } })}
              min={0}
              step={diversity.kind === 'coancestry-max' ? 0.01 : 0.1}
              disabled={busy}
            />
          </Label>
        )}
      </div>
      <p className="-mt-2 text-xs text-muted-foreground">
        {t(
          'Group coancestry is the mean genomic kinship of the plan’s parents, each weighted by its share of the crosses; lower keeps more of the programme’s diversity.',
        )}
      </p>
      <div className="grid gap-3 sm:grid-cols-2">
        <Label>
          {t('Crosses that must be in')}
          <Textarea
            value={settings.include}
            rows={2}
            placeholder={t('One per line: female × male')}
            onChange={(event) => change({ include: event.target.value })}
            disabled={busy}
          />
        </Label>
        <Label>
          {t('Crosses to leave out')}
          <Textarea
            value={settings.exclude}
            rows={2}
            placeholder={t('One per line: female × male')}
            onChange={(event) => change({ exclude: event.target.value })}
            disabled={busy}
          />
        </Label>
      </div>
      <label className="flex items-center gap-2 text-sm">
        <input
          type="checkbox"
          checked={settings.twoPools}
          onChange={(event) => change({ twoPools: event.target.checked })}
          disabled={busy}
          className="size-4 cursor-pointer accent-primary"
        />
        {t('Cross a female pool with a male pool')}
      </label>
      {plan.message && <AlertLine>{noticeText(plan.message, t)}</AlertLine>}
      {evidence.dialog}
      <Button
        className="w-fit"
        // Weak evidence among the weighted traits asks first, once the settings are valid.
        onClick={() => void plan.makePlan(evidence.confirm).then((made) => made && onPlanned())}
        disabled={busy || disabled}
      >
        {busy && <Loader2Icon className="animate-spin" aria-hidden />}
        {busy ? t('Planning…') : t('Make crossing plan')}
      </Button>
    </StepCard>
  );
}
