// Line Explorer's breeding-value columns: off at first, then the model's values for the page's lines only.
import { render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { MemoryRouter } from 'react-router';
import { describe, expect, it, vi } from 'vitest';
import { fakeHost } from '@/test-support/fake-host';
import { withFakeEngine } from '@/test-support/fake-engine';
import { lineRecord, servicesOver, withReferenceData, withServices } from '@/test-support/services';
import { LineExplorerView } from './LineExplorerView';

vi.setConfig({ testTimeout: 40_000 });

describe('breeding-value columns', () => {
  it('are off at first, and once asked for show the model’s value of each line on the page', async () => {
    const host = fakeHost();
    const lines = Array.from({ length: 12 }, (_, i) => lineRecord(`GID_${i + 1}`, { name: `GID_${i + 1}` }));
    withReferenceData(host, lines);
    const engine = withFakeEngine(host, {
      breeding_values: (request) => ({
        breeding_values: (request.line_ids as string[]).map((id) => ({
          line_id: id,
          values: { GY: id === 'GID_1' ? 8700.25 : null, DTF: 95.5, NO: 3.25, LB: 2.5 },
        })),
      }),
    });
    const services = servicesOver(host);
    await services.engine.start();
    const user = userEvent.setup();
    render(
      withServices(
        services,
        <MemoryRouter initialEntries={['/lines']}>
          <LineExplorerView />
        </MemoryRouter>,
      ),
    );
    const table = () => screen.getByRole('region', { name: 'Lines table' });
    await within(await vi.waitFor(table)).findByText('GID_1');
    expect(within(table()).queryAllByText('Breeding value')).toHaveLength(0);
    expect(engine.requests.map((request) => request.operation)).not.toContain('breeding_values');

    await user.click(screen.getByRole('button', { name: 'Breeding value columns' }));
    const row = within(table()).getByText('GID_1').closest('tr')!;
    await vi.waitFor(() =>
      expect(row.querySelector('[data-breeding-value="GY"]')).toHaveTextContent('8,700'),
    );
    expect(row.querySelector('[data-breeding-value="DTF"]')).toHaveTextContent('95.5');
    const other = within(table()).getByText('GID_2').closest('tr')!;
    expect(other.querySelector('[data-breeding-value="GY"]')).toHaveTextContent('—');
    const asked = engine.requests.filter((request) => request.operation === 'breeding_values').at(-1)!;
    expect((asked.line_ids as string[]).length).toBe(10);
  });
});
