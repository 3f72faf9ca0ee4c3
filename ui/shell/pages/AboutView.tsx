// About: what Tandura is, where its dataset comes from, what its estimates may be used for, and the notices.
import { useTranslate } from '@/i18n/language';
import { Badge } from '@/shell/ui/badge';
import { Card, CardContent } from '@/shell/ui/card';
import { useAppVersion } from '@/shell/use-app-version';
import { useProgrammeIdentity } from '@/shell/use-programme-identity';
import { DataNotice, useDataNotice } from '@/shell/data-notice';
import { useValidationStatus } from '@/shell/use-validation-status';
import { VALIDATION_CAUTION } from '@/shell/validation-figures';
import { CautionList, SectionCard } from '../status';

/** The product emblem, served by the host at a fixed address. */
const EMBLEM_URL = '/assets/Tandura_vector-DpX91AvT.svg';

/** Shown after the validation caution, which depends on the running bundle. */
export const ABOUT_LIMITATIONS = [
  'Historical-descendant cross-level modeled estimates for the programme’s own lines.',
  'For candidate prioritization; not a substitute for field trials.',
  'Historical selection, environment, generation and relatedness affect interpretation.',
  'Generalization to external germplasm is not supported.',
  'No calibrated uncertainty intervals are available.',
  'Relative application score used to prioritize candidate pairs; not a probability of breeding success.',
] as const;

export function AboutView() {
  const { t } = useTranslate();
  // The simulated-data note is a bonus: About shows the same content whether or not the data can be read.
  const notice = useDataNotice();
  const identity = useProgrammeIdentity();
  const version = useAppVersion();
  const validation = useValidationStatus();
  return (
    <div className="@container mx-auto flex w-full max-w-[1208px] flex-col gap-4">
      <Card>
        <CardContent className="flex flex-wrap items-center gap-4">
          <div className="flex size-14 shrink-0 items-center justify-center rounded-xl bg-accent">
            <img src={EMBLEM_URL} alt="" className="size-8 dark:brightness-[1.9] dark:saturate-[0.8]" />
          </div>
          <div className="min-w-0 flex-1">
            <h2 className="text-2xl font-bold tracking-tight">Tandura</h2>
            <p className="text-sm text-muted-foreground">
              {t(
                'An offline desktop application for exploring rice breeding data, inspecting pedigrees, and prioritizing parent pairs with models trained on each programme’s own records.',
              )}
            </p>
          </div>
          {version !== undefined && <Badge variant="secondary">{t('Version {version}', { version })}</Badge>}
        </CardContent>
      </Card>

      <div className="grid items-start gap-4 @[75rem]:grid-cols-2">
        <SectionCard title={t('Dataset Attribution')}>
          {identity && (
            <div className="flex flex-col gap-1 text-sm" data-testid="dataset-attribution">
              <p>
                <span className="text-muted-foreground">{t('Programme')}</span>{' '}
                <span className="font-medium">{identity.name}</span>
              </p>
              <p>
                <span className="text-muted-foreground">{t('Dataset source')}</span> {identity.source}
              </p>
              <p>{identity.description}</p>
              <p>{identity.attribution}</p>
            </div>
          )}
          <DataNotice notice={notice} className="mt-2" />
        </SectionCard>

        <div className="flex flex-col gap-4">
          <SectionCard title={t('Research and Scientific Limitations')} caution>
            <CautionList texts={[VALIDATION_CAUTION[validation], ...ABOUT_LIMITATIONS]} />
          </SectionCard>
          <SectionCard title={t('Open-Source Licenses and Acknowledgements')}>
            <div className="flex flex-wrap items-center justify-between gap-2 text-sm">
              <span>{t('Third-party license notices')}</span>
              <span className="text-muted-foreground">
                {t('Third-party notices included with the application')}
              </span>
            </div>
          </SectionCard>
        </div>
      </div>
    </div>
  );
}
