// Above the pedigree graph: search for a line, walk a generation out, zoom, export and reset.
import { useState } from 'react';
import {
  ChevronRightIcon,
  DownloadIcon,
  MaximizeIcon,
  RotateCcwIcon,
  ZoomInIcon,
  ZoomOutIcon,
  type LucideIcon,
} from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from '@/shell/ui/dropdown-menu';
import { SearchInput } from '@/shell/ui/input';

interface ToolbarProps {
  counts: { ancestors: number; descendants: number };
  onAncestors: () => void;
  onDescendants: () => void;
  onExport: (kind: 'svg' | 'png') => void;
  onSearch: (id: string) => void;
  onZoomIn: () => void;
  onZoomOut: () => void;
  onFit: () => void;
  onReset: () => void;
}

export function PedigreeToolbar({
  counts,
  onAncestors,
  onDescendants,
  onExport,
  onSearch,
  onZoomIn,
  onZoomOut,
  onFit,
  onReset,
}: ToolbarProps) {
  const { t } = useTranslate();
  const [text, setText] = useState('');
  return (
    <div className="flex min-h-[34px] flex-wrap items-center gap-2">
      <SearchInput
        wrapperClassName="w-48"
        type="search"
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && text.trim() !== '') onSearch(text.trim());
        }}
        placeholder={t('Search LINE_ID')}
        aria-label={t('Search LINE_ID')}
        className="h-[34px] pl-8"
      />
      <RelativesButton label={t('Ancestors')} count={counts.ancestors} onClick={onAncestors} />
      <RelativesButton label={t('Descendants')} count={counts.descendants} onClick={onDescendants} />
      <div className="ml-auto flex items-center gap-1.5">
        <IconButton label={t('Zoom in')} icon={ZoomInIcon} onClick={onZoomIn} />
        <IconButton label={t('Zoom out')} icon={ZoomOutIcon} onClick={onZoomOut} />
        <IconButton label={t('Fit to view')} icon={MaximizeIcon} onClick={onFit} />
        <DropdownMenu>
          <DropdownMenuTrigger asChild>
            <Button variant="outline" className="h-[34px]">
              <DownloadIcon aria-hidden />
              {t('Export view')}
            </Button>
          </DropdownMenuTrigger>
          <DropdownMenuContent align="end">
            <DropdownMenuItem onSelect={() => onExport('png')}>{t('Export as PNG')}</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => onExport('svg')}>{t('Export as SVG')}</DropdownMenuItem>
          </DropdownMenuContent>
        </DropdownMenu>
        <Button variant="outline" className="h-[34px]" onClick={onReset}>
          <RotateCcwIcon aria-hidden />
          {t('Reset Graph')}
        </Button>
      </div>
    </div>
  );
}

// Walks the graph one generation out; nothing to walk when the count is zero.
function RelativesButton({ label, count, onClick }: { label: string; count: number; onClick: () => void }) {
  return (
    <Badge asChild variant="secondary" className="h-[26px] gap-1.5">
      <button type="button" onClick={onClick} disabled={count === 0}>
        {label} <span className="tabular-nums">{count}</span>
        <ChevronRightIcon aria-hidden />
      </button>
    </Badge>
  );
}

// A square view control whose label is its accessible name and its tooltip.
function IconButton({
  label,
  icon: Icon,
  onClick,
}: {
  label: string;
  icon: LucideIcon;
  onClick: () => void;
}) {
  return (
    <Button variant="outline" className="size-[34px] p-0" aria-label={label} title={label} onClick={onClick}>
      <Icon aria-hidden />
    </Button>
  );
}
