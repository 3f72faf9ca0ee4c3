// The active programme's traits reach the views: the sample's four at once without a host, the engine's table
// once it has answered, and nothing drawn before that.
import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { useTraits } from '@/programme/trait-table-context';
import type { Services } from '@/services/services';
import { engineMetadataWithTable, withFakeEngine } from '@/test-support/fake-engine';
import { fakeHost } from '@/test-support/fake-host';
import { previewServices, servicesOver, withServices } from '@/test-support/services';
import { ActiveTraitTable } from './ActiveTraitTable';

function Codes() {
  return (
    <p data-testid="codes">
      {useTraits()
        .map((trait) => trait.code)
        .join(' ')}
    </p>
  );
}

let services: Services;
const renderWith = () =>
  render(
    withServices(
      services,
      <ActiveTraitTable>
        <Codes />
      </ActiveTraitTable>,
    ),
  );

afterEach(async () => {
  await services.engine.stop();
});

describe('ActiveTraitTable', () => {
  it('gives a browser preview the sample’s four at once', () => {
    services = previewServices();
    renderWith();
    expect(screen.getByTestId('codes')).toHaveTextContent('GY DTF NO LB');
  });

  it('waits for the engine, then gives its table’s traits', async () => {
    const host = fakeHost();
    withFakeEngine(host, { metadata: () => engineMetadataWithTable() });
    services = servicesOver(host);
    renderWith();
    expect(screen.queryByTestId('codes')).not.toBeInTheDocument();
    expect(await screen.findByTestId('codes')).toHaveTextContent(/^PH CHALK HR$/);
  });
});
