// The evidence marks and the question before ranking, over a fake engine whose GY fails the criterion and DTF
// meets it; LB has no validation member at all and is not judged.
import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { LanguageProvider } from '@/i18n/language';
import type { Services } from '@/services/services';
import { engineMetadata, withFakeEngine } from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { servicesOver, withServices } from '@/test-support/services';
import { TraitEvidenceMark, useRankingConfirmation, type RankingConfirmation } from './trait-evidence';

let services: Services;

beforeEach(() => {
  const host = fakeHost();
  const metadata = engineMetadata();
  metadata.traits.GY.validation = { cross_validated_mae: 599, baseline_mae: 535, forward_r: 0.41 };
  metadata.traits.DTF.validation = { cross_validated_mae: 1.8, baseline_mae: 2.5, forward_r: 0.66 };
  metadata.traits.NO.validation = { line_r: 0.2, line_r_low: 0.05, line_mae: 0.9, line_baseline_mae: 1.1 };
  withFakeEngine(host, { metadata: () => metadata });
  services = servicesOver(host);
});
afterEach(async () => {
  await services.engine.stop();
});

function wrap(children: React.ReactNode) {
  return render(withServices(services, <LanguageProvider>{children}</LanguageProvider>));
}

describe('TraitEvidenceMark', () => {
  it('marks a trait whose figures fail, and only that one', async () => {
    wrap(
      <ul>
        {['GY', 'DTF', 'NO', 'LB'].map((code) => (
          <li key={code} data-testid={code}>
            {code} <TraitEvidenceMark code={code} />
          </li>
        ))}
      </ul>,
    );
    const mark = await screen.findByTestId('evidence-mark');
    expect(screen.getByTestId('GY')).toContainElement(mark);
    expect(mark).toHaveTextContent('Weak evidence');
    expect(mark).toHaveAttribute('title', expect.stringContaining('The validation figures of GY'));
    expect(screen.getAllByTestId('evidence-mark')).toHaveLength(1);
  });
});

describe('useRankingConfirmation', () => {
  let confirmation: RankingConfirmation | undefined;
  function Probe() {
    confirmation = useRankingConfirmation();
    return confirmation.dialog;
  }

  // Until the engine's metadata is known nothing is judged; GY's mark says it is.
  async function ready() {
    wrap(
      <>
        <Probe />
        <TraitEvidenceMark code="GY" />
      </>,
    );
    await screen.findByTestId('evidence-mark');
  }

  it('goes ahead at once where every ranked trait meets the criterion', async () => {
    await ready();
    await expect(confirmation!.confirm(['DTF', 'NO', 'LB'])).resolves.toBe(true);
    expect(screen.queryByRole('dialog')).not.toBeInTheDocument();
  });

  it.each([
    ['Rank anyway', true],
    ['Cancel', false],
  ])('asks before ranking on weak traits, and %s answers %s', async (button, agreed) => {
    await ready();
    const answer = confirmation!.confirm(['DTF', 'GY']);
    expect(await screen.findByRole('dialog')).toHaveTextContent('GY: the validation figures do not meet');
    expect(screen.getByRole('dialog')).not.toHaveTextContent('DTF');
    await userEvent.click(screen.getByRole('button', { name: button }));
    await expect(answer).resolves.toBe(agreed);
  });
});
