// Each trait's held-out crosses, predicted against observed (loaded on demand with the charts).
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { traitLabel } from '@/programme/traits';
import Scatter from '@/shell/charts/Scatter';
import { validationPoints } from '@/shell/validation-figures';
import { notModelledText, type TraitModel } from './model-insights-data';

export default function ValidationScatters({ traits }: { traits: readonly TraitModel[] }) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <div className="grid gap-4 @[40rem]:grid-cols-2">
      {traits.map(({ code, trait, entry }) => {
        const name = trait ? `${traitLabel(t, trait, 'name')} (${code})` : code;
        const unit = trait && trait.unit !== '' ? ` ${traitLabel(t, trait, 'unit')}` : '';
        const value = (figure: number) => `${format.trait(code, figure)}${unit}`;
        if (!entry) {
          return (
            <div key={code} className="flex min-w-0 flex-col gap-1" data-validation-trait={code}>
              <p className="text-xs font-medium">{name}</p>
              <p className="text-sm text-muted-foreground">{notModelledText(trait, t)}</p>
            </div>
          );
        }
        const points = validationPoints(entry).map((point) => ({ x: point.predicted, y: point.observed }));
        const title = t('{trait}: predicted against observed', { trait: name });
        return (
          <div key={code} className="flex min-w-0 flex-col gap-1" data-validation-trait={code}>
            <p className="text-xs font-medium">
              {name}{' '}
              <span className="font-normal text-muted-foreground">
                · {t('{count} crosses', { count: format.count(points.length) })}
              </span>
            </p>
            {points.length === 0 ? (
              <p className="text-sm text-muted-foreground">
                {t('The model holds no held-out predictions for this trait.')}
              </p>
            ) : (
              <Scatter
                diagonal
                points={points}
                texts={{
                  title,
                  description: t('Use the arrow keys to read the points.'),
                  xLabel: t('Predicted'),
                  yLabel: t('Observed'),
                  pointText: (point) =>
                    t('Predicted {predicted} · observed {observed}', {
                      predicted: value(point.x),
                      observed: value(point.y),
                    }),
                  tick: (tick) => format.trait(code, tick),
                  table: {
                    caption: title,
                    columns: [t('Predicted'), t('Observed')],
                    rows: points.map((point) => [format.trait(code, point.x), format.trait(code, point.y)]),
                  },
                }}
              />
            )}
          </div>
        );
      })}
    </div>
  );
}
