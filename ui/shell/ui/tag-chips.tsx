// Removable tag chips, as the save and create dialogs show a candidate's tags.
import { XIcon } from 'lucide-react';

interface TagChipsProps {
  tags: readonly string[];
  onRemove: (tag: string) => void;
  /** Accessible text of each chip's remove button, already translated. */
  removeLabel: (tag: string) => string;
  'aria-labelledby'?: string;
}

export function TagChips({ tags, onRemove, removeLabel, 'aria-labelledby': labelledBy }: TagChipsProps) {
  if (tags.length === 0) return null;
  return (
    <ul className="flex flex-wrap gap-1.5" aria-labelledby={labelledBy}>
      {tags.map((tag) => (
        <li
          key={tag}
          className="inline-flex items-center gap-1 rounded-full border border-border bg-secondary py-0.5 pr-1 pl-2.5 text-xs"
        >
          {tag}
          <button
            type="button"
            aria-label={removeLabel(tag)}
            className="rounded-full p-0.5 text-muted-foreground hover:bg-muted hover:text-foreground"
            onClick={() => onRemove(tag)}
          >
            <XIcon className="size-3" aria-hidden />
          </button>
        </li>
      ))}
    </ul>
  );
}
