// The line-level figures in Model Insights: shown for the traits that have them, with the evidence verdict,
// and not at all for a bundle without them (the sample's).
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import type { TraitCapabilities } from '@/engine/types';
import { LanguageProvider } from '@/i18n/language';
import { bodyCells } from '@/test-support/table-cells';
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
