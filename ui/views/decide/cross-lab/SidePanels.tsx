// Right column of Cross Lab: the two parents side by side with their own records, the static model facts and
// the limitations.
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { useTraits } from '@/programme/trait-table-context';
import type { LineRecord } from '@/services/reference-types';
import { Card, CardContent, CardHeader, CardTitle } from '@/shell/ui/card';
import { CautionBox } from '../shared/CautionBox';
import { Availability, DetailRow } from '@/shell/status';
import { RANKING_SUPPORT, rankingSupport, type ValidationStatus } from '@/shell/validation-figures';
import { formatCount } from '@/i18n/format';
import { useEngineMetadata } from '@/shell/use-engine-metadata';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { observedTrait } from './pair-evidence';

/** Each trait's recorded mean of the line and the records behind it. */
function OwnRecords({ line }: { line: LineRecord }) {
  const { t } = useTranslate();
  const format = useFormat();
  const traits = useTraits();
  return (
    <>
      <p className="section-caption mt-3">{t('Own records')}</p>
      <dl className="mt-1 space-y-1 text-sm">
        {traits.map((trait) => {
          const { mean, records } = observedTrait(line, trait.code);
          return (
            <DetailRow
              key={trait.code}
              label={trait.code}
              className="items-center gap-2 py-0"
              valueClassName="font-normal tabular-nums"
            >
              {mean === null
                ? t('No records')
                : records === 1
                  ? t('{mean} (1 record)', { mean: format.number(mean, trait.decimals) })
                  : t('{mean} ({records} records)', {
                      mean: format.number(mean, trait.decimals),
                      records: format.count(records),
                    })}
            </DetailRow>
          );
        })}
      </dl>
    </>
  );
}

function ParentPanel({ title, line, text }: { title: string; line: LineRecord | undefined; text: string }) {
  const { t } = useTranslate();
  const shown = line?.id ?? (text.trim() !== '' ? text : '—');
  const rows: [string, boolean][] = [
    ['Genotype', line?.hasGenotype === true],
    ['Phenotype', line?.hasPhenotype === true],
    ['Pedigree', line?.hasPedigree === true],
  ];
  return (
    <div className="rounded-lg border border-border bg-panel p-3" aria-label={t(title)} role="group">
      <p className="section-caption">{t(title)}</p>
      <p className="mt-1 truncate font-mono text-sm font-medium" title={shown}>
        {shown}
      </p>
      <dl className="mt-2 space-y-1 text-sm">
        {rows.map(([label, on]) => (
          <DetailRow
            key={label}
            label={t(label)}
            className="items-center gap-2 py-0"
            valueClassName="font-normal"
          >
            <Availability available={on} />
          </DetailRow>
        ))}
      </dl>
      {line && <OwnRecords line={line} />}
    </div>
  );
}

export function ParentComparisonCard(props: {
  lineA: LineRecord | undefined;
  lineB: LineRecord | undefined;
  textA: string;
  textB: string;
}) {
  const { t } = useTranslate();
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{t('Parent Comparison')}</CardTitle>
      </CardHeader>
      <CardContent className="flex flex-col gap-2">
        <ParentPanel title="Parent A" line={props.lineA} text={props.textA} />
        <ParentPanel title="Parent B" line={props.lineB} text={props.textB} />
      </CardContent>
    </Card>
  );
}

const MODEL_ROWS: [string, string][] = [
  ['Usage', 'Decision-support only'],
  ['Inference', 'Local / Offline'],
];

export function ModelInformationCard({ validation }: { validation: ValidationStatus }) {
  const { t, locale } = useTranslate();
  const identity = useProgrammeIdentity();
  const metadata = useEngineMetadata();
  const support = metadata && rankingSupport(metadata);
  return (
    <Card size="sm">
      <CardHeader>
        <CardTitle>{t('Model Information')}</CardTitle>
      </CardHeader>
      <CardContent>
        <dl className="space-y-1.5 text-sm">
          <DetailRow label={t('Programme')} className="gap-3 py-0" valueClassName="font-normal">
            {identity?.name ?? '—'}
          </DetailRow>
          <DetailRow label={t('Validation status')} className="gap-3 py-0" valueClassName="font-normal">
            {t(validation)}
          </DetailRow>
          {MODEL_ROWS.map(([label, value]) => (
            <DetailRow key={label} label={t(label)} className="gap-3 py-0" valueClassName="font-normal">
              {t(value)}
            </DetailRow>
          ))}
          <DetailRow label={t('Predictive ranking')} className="gap-3 py-0" valueClassName="font-normal">
            {support
              ? t(RANKING_SUPPORT, {
                  supported: formatCount(support.supported, locale),
                  total: formatCount(support.total, locale),
                })
              : '—'}
          </DetailRow>
        </dl>
      </CardContent>
    </Card>
  );
}

export function CrossLabLimitations() {
  return (
    <CautionBox
      title="Scientific Limitations"
      bullets={[
        'Historical-descendant cross-level modeled estimates for the programme’s own lines.',
        'Generalization to external germplasm is not supported.',
        'No calibrated uncertainty intervals are available.',
        'For candidate prioritization; not a substitute for field trials.',
      ]}
    />
  );
}
