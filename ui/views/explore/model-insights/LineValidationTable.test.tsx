// The line-level figures in Model Insights: shown for the traits that have them, with the evidence verdict,
// and not at all for a bundle without them (the sample's).
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { EngineMetadata, TraitCapabilities } from '@/engine/types';
import { LanguageProvider } from '@/i18n/language';
import { bodyCells } from '@/test-support/table-cells';
import { ValidationResultsCard } from './InsightCards';
import { LineValidationTable } from './LineValidationTable';
import type { TraitModel } from './model-insights-data';

function model(code: string, validation: Record<string, unknown> | undefined): TraitModel {
  return { code, trait: undefined, entry: { validation } as unknown as TraitCapabilities };
}

describe('LineValidationTable', () => {
  it('lists each trait with line-level figures and marks the one that fails', () => {
    render(
      <LanguageProvider>
        <LineValidationTable
          traits={[
            model('GY', {
              line_r: 0.634,
              line_r_low: 0.561,
              line_r_high: 0.698,
              line_mae: 412,
              line_baseline_mae: 530,
              line_count: 321,
            }),
            model('HR', undefined),
            model('CHALK', {
              line_r: 0.05,
              line_r_low: -0.06,
              line_r_high: 0.16,
              line_mae: 1.2,
              line_baseline_mae: 1.19,
              line_count: 300,
            }),
          ]}
        />
      </LanguageProvider>,
    );
    const table = screen.getByRole('table', { name: 'Line-level validation' });
    expect(bodyCells(table)).toEqual([
      ['GY', '0.634 (0.561 – 0.698)', '412 (530)', '321', 'Meets the criterion'],
      ['CHALK', '0.05 (-0.06 – 0.16)', '1.2 (1.19)', '300', 'Weak evidence'],
    ]);
    expect(within(table).getByTestId('evidence-mark')).toHaveAttribute(
      'title',
      expect.stringContaining('CHALK'),
    );
    expect(screen.getByText(/line-level r’s 95% interval is above 0/)).toBeInTheDocument();
  });

  it('shows nothing where no trait has line-level figures', () => {
    const { container } = render(
      <LanguageProvider>
        <LineValidationTable
          traits={[model('GY', { cross_validated_mae: 1, baseline_mae: 2, forward_r: 0.6 })]}
        />
      </LanguageProvider>,
    );
    expect(container).toBeEmptyDOMElement();
  });
});

describe('ValidationResultsCard', () => {
  const lineLevel = {
    line_r: 0.53,
    line_r_low: 0.46,
    line_r_high: 0.6,
    line_count: 369,
    line_mae: 619,
    line_baseline_mae: 721,
  };

  it('says why a programme without crosses has no cross-level figures, instead of a row of dashes', () => {
    render(
      <LanguageProvider>
        <ValidationResultsCard
          traits={[model('GY', lineLevel)]}
          metadata={{ traits: {} } as unknown as EngineMetadata}
        />
      </LanguageProvider>,
    );
    expect(screen.getByText(/^No cross-level figures: the pedigree records no crosses/)).toBeInTheDocument();
    expect(screen.queryByRole('columnheader', { name: 'Cross-validated MAE' })).toBeNull();
    expect(screen.queryByText('—')).toBeNull();
    expect(screen.getByRole('table', { name: 'Line-level validation' })).toBeInTheDocument();
  });

  it('keeps the cross-level table where a trait has its figures', () => {
    render(
      <LanguageProvider>
        <ValidationResultsCard
          traits={[
            model('GY', { ...lineLevel, cross_validated_mae: 500, baseline_mae: 520, forward_r: 0.6 }),
          ]}
          metadata={{ traits: {} } as unknown as EngineMetadata}
        />
      </LanguageProvider>,
    );
    expect(screen.getByRole('columnheader', { name: 'Cross-validated MAE' })).toBeInTheDocument();
    expect(screen.queryByText(/^No cross-level figures/)).toBeNull();
  });
});
