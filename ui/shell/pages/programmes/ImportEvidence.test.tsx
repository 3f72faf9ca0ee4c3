// The import's outcome before "Use this programme": each trait's line-level figures and evidence, and the note
// naming the traits that ranking on will ask about.
import { render, screen, within } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import type { ImportEnd } from '@/services/programme-service';
import { ImportOutcome } from './ImportOutcome';

const end: ImportEnd = {
  import_id: 'i1',
  outcome: 'done',
  programme_id: 'delta-1',
  report: {
    validation: {
      // No crosses: judged on the lines. GY's interval reaches below 0.
      GY: {
        records: 321,
        line_r: 0.11,
        line_r_low: -0.04,
        line_r_high: 0.25,
        line_mae: 610,
        line_baseline_mae: 600,
      },
      PH: {
        records: 321,
        line_r: 0.63,
        line_r_low: 0.56,
        line_r_high: 0.69,
        line_mae: 4.1,
        line_baseline_mae: 5.6,
      },
    },
  },
};

function renderOutcome(ended: ImportEnd) {
  render(
    <LanguageProvider>
      <ImportOutcome end={ended} onUse={() => {}} onBack={() => {}} />
    </LanguageProvider>,
  );
}

describe('the import outcome', () => {
  it('marks the traits whose evidence fails and says ranking on them will ask', () => {
    renderOutcome(end);
    const rows = within(screen.getByTestId('import-report')).getAllByRole('row');
    const gy = rows.find((row) => within(row).queryByRole('rowheader', { name: 'GY' }));
    const ph = rows.find((row) => within(row).queryByRole('rowheader', { name: 'PH' }));
    expect(gy).toHaveTextContent('0.11 (-0.04 – 0.25)');
    expect(within(gy!).getByTestId('evidence-mark')).toHaveTextContent('Weak evidence');
    expect(ph).toHaveTextContent('Meets the criterion');
    expect(ph).toHaveTextContent('4.1 (5.6)');
    expect(screen.getByRole('note')).toHaveTextContent(
      'Ranking on GY asks for confirmation: their validation figures do not meet the criterion.',
    );
    expect(screen.getByRole('button', { name: 'Use this programme' })).toBeInTheDocument();
  });

  it('says nothing more where every trait meets the criterion', () => {
    renderOutcome({ ...end, report: { validation: { PH: end.report!.validation!.PH } } });
    expect(screen.queryByRole('note')).not.toBeInTheDocument();
    expect(screen.queryByTestId('evidence-mark')).not.toBeInTheDocument();
  });
});
