// The frame every plot shares: a titled figure, the drawing as one keyboard stop, a spoken readout of the
// focused datum, and the same data as a table for screen readers.
import type { KeyboardEvent, ReactNode } from 'react';
import { cn } from '../ui/cn';

export interface DataTable {
  caption: string;
  columns: string[];
  rows: (string | number)[][];
}

export function ChartFrame({
  title,
  description,
  width,
  height,
  readout,
  table,
  onKeyDown,
  onBlur,
  className,
  children,
}: {
  title: string;
  /** How to use the keyboard on this chart. */
  description: string;
  width: number;
  height: number;
  /** The focused datum in words, shown under the plot and announced. */
  readout: string | null;
  table: DataTable;
  onKeyDown: (event: KeyboardEvent) => void;
  onBlur: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <figure className={cn('relative flex min-w-0 flex-col gap-1', className)} data-chart={title}>
      <svg
        viewBox={`0 0 ${width} ${height}`}
        width="100%"
        role="img"
        aria-label={`${title}. ${description}`}
        tabIndex={0}
        onKeyDown={onKeyDown}
        onBlur={onBlur}
        className="h-auto max-w-full overflow-visible rounded-md outline-none focus-visible:ring-[3px] focus-visible:ring-ring/50"
        style={{ maxHeight: height }}
      >
        {children}
      </svg>
      <figcaption className="min-h-4 text-xs text-muted-foreground tabular-nums" aria-live="polite">
        {readout ?? ''}
      </figcaption>
      {/* Hidden by a wrapper held inside the figure: a table ignores the height that hides it, and an unanchored
          one lengthens the page past the view's own scrolling. */}
      <div className="sr-only">
        <table>
          <caption>{table.caption}</caption>
          <thead>
            <tr>
              {table.columns.map((column) => (
                <th key={column} scope="col">
                  {column}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {table.rows.map((row, index) => (
              <tr key={index}>
                {row.map((cell, column) => (
                  <td key={column}>{cell}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </figure>
  );
}

/** Axis and grid colours from the theme, so both themes draw the same plot. */
export const CHART_COLOURS = {
  axis: 'var(--muted-foreground)',
  grid: 'var(--border)',
  bar: 'var(--tnd-graph-border)',
  mark: 'var(--primary)',
  accent: 'var(--caution)',
  text: 'var(--foreground)',
} as const;

export const AXIS_TICK_LABEL = {
  fill: 'var(--muted-foreground)',
  fontSize: 11,
  fontFamily: 'inherit',
} as const;
