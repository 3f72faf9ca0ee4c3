// The status line after an export: where the file went, or nothing when the user cancelled.
import type { SaveOutcome } from '@/services/file-dialogs';
import type { Notice } from './notice';

export function saveOutcomeNotice(outcome: SaveOutcome): Notice | null {
  if (outcome.kind === 'written') return { text: 'Exported to {path}', values: { path: outcome.path } };
  if (outcome.kind === 'downloaded')
    return { text: 'Exported as the download {name}', values: { name: outcome.name } };
  return null;
}
