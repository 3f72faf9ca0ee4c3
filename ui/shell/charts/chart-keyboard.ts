// Arrow-key walking over a chart's data: one tab stop per chart, the focused datum shown and announced.
import { useState, type KeyboardEvent } from 'react';

export interface ChartKeyboard {
  /** The datum under the keyboard (or the pointer), or null. */
  active: number | null;
  setActive: (index: number | null) => void;
  onKeyDown: (event: KeyboardEvent) => void;
  onBlur: () => void;
}

/** Left/Right (or Up/Down) step, Home/End jump, Escape lets go; Enter hands the datum to `onChoose`. */
export function useChartKeyboard(count: number, onChoose?: (index: number) => void): ChartKeyboard {
  const [active, setActive] = useState<number | null>(null);
  const shown = active !== null && active < count ? active : null;
  const onKeyDown = (event: KeyboardEvent) => {
    if (count === 0) return;
    const at = shown ?? -1;
    let next: number | null = at;
    switch (event.key) {
      case 'ArrowRight':
      case 'ArrowDown':
        next = Math.min(count - 1, at + 1);
        break;
      case 'ArrowLeft':
      case 'ArrowUp':
        next = at < 0 ? 0 : Math.max(0, at - 1);
        break;
      case 'Home':
        next = 0;
        break;
      case 'End':
        next = count - 1;
        break;
      case 'Escape':
        next = null;
        break;
      case 'Enter':
      case ' ':
        if (shown !== null && onChoose) {
          event.preventDefault();
          onChoose(shown);
        }
        return;
      default:
        return;
    }
    event.preventDefault();
    setActive(next);
  };
  return { active: shown, setActive, onKeyDown, onBlur: () => setActive(null) };
}
