// Each trait's held-out crosses, predicted against observed (loaded on demand with the charts).
import type { TraitCapabilities } from '@/engine/types';
import { useTranslate } from '@/i18n/language';
import { useFormat } from '@/i18n/use-format';
import { TRAITS } from '@/programme/traits';
import Scatter from '@/shell/charts/Scatter';
import { validationPoints } from '@/shell/validation-figures';

export default function ValidationScatters({ traits }: { traits: [string, TraitCapabilities][] }) {
  const { t } = useTranslate();
  const format = useFormat();
  return (
    <div className="grid gap-4 @[40rem]:grid-cols-2">
      {traits.map(([code, entry]) => {
        const known = TRAITS.find((trait) => trait.code === code);
        const name = known ? `${t(known.name)} (${code})` : code;
        const unit = known ? ` ${t(known.unit)}` : '';
        const value = (figure: number) => `${format.trait(code, figure)}${unit}`;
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
