// Reading a rendered table as the tests compare it: the text of its body cells.
import { within } from '@testing-library/react';

/** The text of each body row's cells, row by row (the first row, the header, left out). */
export function bodyCells(table: HTMLElement): (string | null)[][] {
  return within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) =>
      within(row)
        .getAllByRole('cell')
        .map((cell) => cell.textContent),
    );
}
