// Tag chips with a remove button each, and an input that adds the typed tag on Enter or with "Add".
import { useTranslate } from '@/i18n/language';
import { Button } from '@/shell/ui/button';
import { Input } from '@/shell/ui/input';
import { TagChips } from '@/shell/ui/tag-chips';

export interface TagEditorProps {
  tags: readonly string[];
  input: string;
  onInput: (text: string) => void;
  onAdd: () => void;
  onRemove: (tag: string) => void;
  /** Catalogue texts: the input's placeholder and each chip's remove button ("{tag}" filled in). */
  placeholder: string;
  removeLabel: string;
  /** The caption naming the chips and the input; without one the input is named by its placeholder. */
  labelledBy?: string;
  /** An "Add" button beside the input, for those who do not press Enter. */
  addButton?: boolean;
  disabled?: boolean;
}

export function TagEditor({
  tags,
  input,
  onInput,
  onAdd,
  onRemove,
  placeholder,
  removeLabel,
  labelledBy,
  addButton = false,
  disabled = false,
}: TagEditorProps) {
  const { t } = useTranslate();
  return (
    <div className="flex flex-col gap-1.5">
      <TagChips
        tags={tags}
        aria-labelledby={labelledBy}
        removeLabel={(tag) => t(removeLabel, { tag })}
        onRemove={(tag) => !disabled && onRemove(tag)}
      />
      <div className="flex gap-2">
        <Input
          value={input}
          placeholder={t(placeholder)}
          aria-label={labelledBy ? undefined : t(placeholder)}
          aria-labelledby={labelledBy}
          className="h-7 max-w-48 text-xs"
          disabled={disabled}
          onChange={(event) => onInput(event.target.value)}
          onKeyDown={(event) => {
            // Enter adds a tag here; inside a form it must not submit it.
            if (event.key === 'Enter') {
              event.preventDefault();
              onAdd();
            }
          }}
        />
        {addButton && (
          <Button size="sm" variant="outline" disabled={disabled} onClick={onAdd}>
            {t('Add')}
          </Button>
        )}
      </div>
    </div>
  );
}
