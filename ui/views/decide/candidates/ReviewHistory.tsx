// A candidate's review history: its creation and every change of status, notes, tags or analysis, oldest first.
import { useEffect, useState } from 'react';
import { useTranslate } from '@/i18n/language';
import type { Translate } from '@/i18n/translate';
import { useFormat } from '@/i18n/use-format';
import type { Candidate, CandidateEvent } from '@/services/candidate-types';
import { useServices } from '@/shell/services-context';
import { shownStatus } from './workspace-logic';

function tagList(text: string | null): string {
  try {
    const tags: unknown = JSON.parse(text ?? '[]');
    return Array.isArray(tags) ? tags.map(String).join(', ') : '';
  } catch {
    return '';
  }
}

/** What one entry says, in the interface language. */
export function eventText(event: CandidateEvent, t: Translate): string {
  switch (event.kind) {
    case 'created':
      return event.to
        ? t('Candidate created as {status}', { status: shownStatus(event.to, t) })
        : t('Candidate created');
    case 'status':
      return t('Status changed from {from} to {to}', {
        from: shownStatus(event.from ?? '', t),
        to: shownStatus(event.to ?? '', t),
      });
    case 'notes':
      return t('Notes edited');
    case 'tags': {
      const tags = tagList(event.to);
      return tags ? t('Tags changed to {tags}', { tags }) : t('Tags removed');
    }
    case 'analysis':
      return t('Estimates and analysis replaced');
    default:
      return event.kind;
  }
}

export function ReviewHistory({ candidate }: { candidate: Candidate }) {
  const { t } = useTranslate();
  const format = useFormat();
  const { candidates } = useServices();
  const [events, setEvents] = useState<CandidateEvent[] | null>(null);
  const [failed, setFailed] = useState(false);

  // Every change stamps `updatedAt`, so the history is read again after each one.
  useEffect(() => {
    let current = true;
    setFailed(false);
    candidates.events(candidate.id).then(
      (loaded) => current && setEvents(loaded),
      () => {
        if (!current) return;
        setEvents([]);
        setFailed(true);
      },
    );
    return () => {
      current = false;
    };
  }, [candidates, candidate.id, candidate.updatedAt]);

  return (
    <div className="flex flex-col gap-1.5 text-sm">
      <p>
        <span className="text-muted-foreground">{t('Current status:')}</span>{' '}
        {shownStatus(candidate.reviewStatus, t)} ·{' '}
        <span className="tabular-nums">{format.date(candidate.updatedAt)}</span>
      </p>
      {failed && <p className="text-destructive">{t('The review history could not be loaded.')}</p>}
      {events !== null && events.length > 0 && (
        <ol
          className="flex max-h-48 flex-col gap-1 overflow-y-auto border-l border-border pl-3"
          aria-label={t('Changes')}
        >
          {[...events].reverse().map((event, index) => (
            <li key={`${event.at}-${index}`} className="flex flex-col">
              <span>{eventText(event, t)}</span>
              <span className="text-xs text-muted-foreground tabular-nums">{format.dateTime(event.at)}</span>
            </li>
          ))}
        </ol>
      )}
    </div>
  );
}
