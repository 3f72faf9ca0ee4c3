// One parent slot: free text with suggestions from the reference lines, its resolution and its warnings.
import { useEffect, useId, useMemo, useRef, useState, type KeyboardEvent, type Ref } from 'react';
import { Link } from 'react-router';
import { useTranslate } from '@/i18n/language';
import type { LineRecord } from '@/services/reference-types';
import { SearchInput } from '@/shell/ui/input';
import { cn } from '@/shell/ui/cn';
import { buttonVariants } from '@/shell/ui/button';
import { StatusDot } from '@/shell/status';
import { suggestLines, type Slot } from './cross-lab-logic';
import { SuggestionList } from './SuggestionList';

export interface ParentPickerProps {
  slot: Slot;
  text: string;
  onTextChange: (text: string) => void;
  lines: readonly LineRecord[];
  resolved: LineRecord | undefined;
  conflict: boolean;
  /** Lines to mark in the suggestions; absent while the engine has not said. */
  modelReady?: ReadonlySet<string>;
  /** Enter with no suggestion picked: the pair's next step (analyse, or go on to the other slot). */
  onEnter?: () => void;
  inputRef?: Ref<HTMLInputElement>;
  /** The key that brings the focus here, announced with the field. */
  keyShortcut?: string;
}

export function ParentPicker({
  slot,
  text,
  onTextChange,
  lines,
  resolved,
  conflict,
  modelReady,
  onEnter,
  inputRef,
  keyShortcut,
}: ParentPickerProps) {
  const { t } = useTranslate();
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(-1);
  const rootRef = useRef<HTMLDivElement>(null);
  const listId = useId();
  const suggestions = useMemo(() => (open ? suggestLines(lines, text) : []), [open, lines, text]);
  const trimmed = text.trim();
  const notFound = trimmed !== '' && resolved === undefined;

  // A pointer press anywhere outside the picker closes the list; presses inside keep it.
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('pointerdown', onPointerDown);
    return () => document.removeEventListener('pointerdown', onPointerDown);
  }, [open]);

  function choose(line: LineRecord) {
    onTextChange(line.id);
    setOpen(false);
    setActive(-1);
  }

  function onKeyDown(event: KeyboardEvent<HTMLInputElement>) {
    if (event.key === 'Escape') {
      if (open) event.stopPropagation();
      setOpen(false);
    } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (!open) setOpen(true);
      const step = event.key === 'ArrowDown' ? 1 : -1;
      setActive((current) => {
        const count = suggestLines(lines, text).length;
        if (count === 0) return -1;
        return (current + step + count) % count;
      });
    } else if (event.key === 'Enter' && open && active >= 0 && active < suggestions.length) {
      event.preventDefault();
      choose(suggestions[active]);
    } else if (event.key === 'Enter' && onEnter) {
      event.preventDefault();
      setOpen(false);
      onEnter();
    }
  }

  const optionId = (index: number) => `${listId}-${index}`;
  const profileTarget = '/lines?select=' + encodeURIComponent(resolved?.id ?? text);

  return (
    <div ref={rootRef} className="relative flex min-w-0 flex-1 flex-col gap-2">
      <div className="flex items-center justify-between gap-2">
        <span className="text-sm font-semibold">
          {t('Parent')} {slot}
        </span>
        {/* Said only of a chosen line: an empty slot has no genotype to speak of. */}
        {resolved && (
          <span className="flex items-center gap-1.5 text-xs text-muted-foreground">
            <StatusDot available={resolved.hasGenotype} />
            {resolved.hasGenotype ? t('Genotype available') : t('No genotype')}
          </span>
        )}
      </div>
      <SearchInput
        value={text}
        placeholder={t('Type or choose a LINE_ID')}
        aria-label={t('Parent {slot}', { slot })}
        aria-invalid={conflict || undefined}
        aria-autocomplete="list"
        aria-expanded={open}
        aria-controls={open ? listId : undefined}
        aria-activedescendant={open && active >= 0 ? optionId(active) : undefined}
        autoComplete="off"
        spellCheck={false}
        className="font-mono"
        ref={inputRef}
        aria-keyshortcuts={keyShortcut}
        // A slot already naming a line keeps its list closed until the breeder types or asks with an arrow.
        onFocus={() => setOpen(resolved === undefined)}
        onChange={(event) => {
          onTextChange(event.target.value);
          setOpen(true);
          setActive(-1);
        }}
        onKeyDown={onKeyDown}
      >
        {open && (
          <SuggestionList
            id={listId}
            slot={slot}
            suggestions={suggestions}
            typed={trimmed}
            active={active}
            optionId={optionId}
            chosenId={resolved?.id}
            modelReady={modelReady}
            onChoose={choose}
          />
        )}
      </SearchInput>
      {conflict ? (
        <p className="text-xs text-destructive" role="alert">
          {t('Parent B is the same line as Parent A.')}
        </p>
      ) : notFound ? (
        <p className="text-xs text-muted-foreground">{t('Line not found in the local dataset.')}</p>
      ) : null}
      {notFound ? (
        <span
          role="link"
          aria-disabled="true"
          className={cn(buttonVariants({ variant: 'link', size: 'xs' }), 'w-fit px-0')}
        >
          {t('View line profile')}
        </span>
      ) : (
        <Link
          to={profileTarget}
          className={cn(buttonVariants({ variant: 'link', size: 'xs' }), 'w-fit px-0')}
        >
          {t('View line profile')}
        </Link>
      )}
    </div>
  );
}
