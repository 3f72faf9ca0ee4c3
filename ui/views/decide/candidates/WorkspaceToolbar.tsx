// The toolbar above the candidates (search, filters, sort, layout, more options, Create) and the comparison bar.
import { Columns3Icon, EllipsisVerticalIcon, LayoutGridIcon, ListIcon, PlusIcon } from 'lucide-react';
import { useTranslate } from '@/i18n/language';
import type { ExportFormat } from '@/services/candidate-export';
import { Button } from '@/shell/ui/button';
import {
  DropdownMenu,
  DropdownMenuCheckboxItem,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuRadioGroup,
  DropdownMenuRadioItem,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
} from '@/shell/ui/dropdown-menu';
import { SearchInput } from '@/shell/ui/input';
import { Select, SelectItem, SelectTrigger, SelectValue } from '@/shell/ui/select';
import { STATUS_OPTIONS } from '../shared/candidate-form';
import { OptionItems } from '../shared/OptionItems';
import { columnLabel } from './FigureColumns';
import {
  COMPARISON_LIMIT,
  SORT_OPTIONS,
  SOURCE_OPTIONS,
  type Layout,
  type ListColumn,
  type SortKey,
  type SourceFilter,
  type StatusFilter,
} from './workspace-logic';

export interface ToolbarProps {
  search: string;
  status: StatusFilter;
  source: SourceFilter;
  sort: SortKey;
  layout: Layout;
  canExportVisible: boolean;
  onSearch: (text: string) => void;
  onStatus: (status: StatusFilter) => void;
  onSource: (source: SourceFilter) => void;
  onSort: (sort: SortKey) => void;
  onLayout: (layout: Layout) => void;
  onClearFilters: () => void;
  onExportVisible: (format: ExportFormat) => void;
  onCreate: () => void;
  /** The columns the list can show; `columns` are those chosen. */
  offeredColumns: readonly ListColumn[];
  columns: readonly ListColumn[];
  onToggleColumn: (column: ListColumn) => void;
}

export function WorkspaceToolbar(props: ToolbarProps) {
  const { t } = useTranslate();
  return (
    <div
      role="toolbar"
      aria-label={t('Candidate filters and actions')}
      className="flex flex-wrap items-center gap-2"
    >
      <SearchInput
        wrapperClassName="w-full 2xl:w-auto 2xl:min-w-44 2xl:flex-1"
        type="search"
        value={props.search}
        placeholder={t('Search candidates')}
        aria-label={t('Search candidates')}
        onChange={(event) => props.onSearch(event.target.value)}
      />
      <Select value={props.status} onValueChange={(value) => props.onStatus(value as StatusFilter)}>
        <SelectTrigger aria-label={t('Filter by review status')}>
          <span className="text-muted-foreground">{t('Status')}</span>
          <SelectValue />
        </SelectTrigger>
        <OptionItems options={STATUS_OPTIONS}>
          <SelectItem value="all">{t('All')}</SelectItem>
        </OptionItems>
      </Select>
      <Select value={props.sort} onValueChange={(value) => props.onSort(value as SortKey)}>
        <SelectTrigger aria-label={t('Sort candidates')}>
          <span className="text-muted-foreground">{t('Sort')}</span>
          <SelectValue />
        </SelectTrigger>
        <OptionItems options={SORT_OPTIONS} />
      </Select>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline">
            {props.layout === 'list' ? <ListIcon aria-hidden /> : <LayoutGridIcon aria-hidden />}
            {props.layout === 'list' ? t('List View') : t('Grid View')}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuRadioGroup
            value={props.layout}
            onValueChange={(value) => props.onLayout(value as Layout)}
          >
            <DropdownMenuRadioItem value="list">{t('List View')}</DropdownMenuRadioItem>
            <DropdownMenuRadioItem value="grid">{t('Grid View')}</DropdownMenuRadioItem>
          </DropdownMenuRadioGroup>
        </DropdownMenuContent>
      </DropdownMenu>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          <Button variant="outline">
            <Columns3Icon aria-hidden />
            {t('Columns')}
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end">
          <DropdownMenuLabel>{t('Saved figures shown in the list')}</DropdownMenuLabel>
          {props.offeredColumns.map((column) => (
            <DropdownMenuCheckboxItem
              key={column}
              checked={props.columns.includes(column)}
              // Kept open, so several columns can be chosen in one go.
              onSelect={(event) => event.preventDefault()}
              onCheckedChange={() => props.onToggleColumn(column)}
            >
              {columnLabel(column, t)}
            </DropdownMenuCheckboxItem>
          ))}
        </DropdownMenuContent>
      </DropdownMenu>
      <DropdownMenu>
        <DropdownMenuTrigger asChild>
          {/* Filled in the primary colour while a source filter narrows the list, which is otherwise hidden. */}
          <Button
            variant={props.source === 'all' ? 'outline' : 'default'}
            size="icon"
            aria-label={t('More workspace options')}
          >
            <EllipsisVerticalIcon aria-hidden />
          </Button>
        </DropdownMenuTrigger>
        <DropdownMenuContent align="end" className="w-60">
          <DropdownMenuLabel>{t('Candidate source')}</DropdownMenuLabel>
          <DropdownMenuRadioGroup
            value={props.source}
            onValueChange={(value) => props.onSource(value as SourceFilter)}
          >
            <DropdownMenuRadioItem value="all">{t('All sources')}</DropdownMenuRadioItem>
            {SOURCE_OPTIONS.map((option) => (
              <DropdownMenuRadioItem key={option.value} value={option.value}>
                {t(option.label)}
              </DropdownMenuRadioItem>
            ))}
          </DropdownMenuRadioGroup>
          <DropdownMenuSeparator />
          <DropdownMenuItem onSelect={props.onClearFilters}>{t('Clear filters')}</DropdownMenuItem>
          <DropdownMenuItem disabled={!props.canExportVisible} onSelect={() => props.onExportVisible('json')}>
            {t('Export visible candidates as JSON')}
          </DropdownMenuItem>
          <DropdownMenuItem disabled={!props.canExportVisible} onSelect={() => props.onExportVisible('csv')}>
            {t('Export visible candidates as CSV')}
          </DropdownMenuItem>
        </DropdownMenuContent>
      </DropdownMenu>
      <Button className="ml-auto" onClick={props.onCreate}>
        <PlusIcon aria-hidden />
        {t('Create')}
      </Button>
    </div>
  );
}

export interface ComparisonBarProps {
  /** Ticked candidates that still exist. */
  count: number;
  anySelected: boolean;
  loading: boolean;
  onCompare: () => void;
  onClear: () => void;
}

export function ComparisonBar({ count, anySelected, loading, onCompare, onClear }: ComparisonBarProps) {
  const { t } = useTranslate();
  return (
    <div className="flex items-center gap-3 rounded-lg border border-border bg-panel px-3 py-2">
      <Button size="sm" variant="secondary" disabled={count < 2 || loading} onClick={onCompare}>
        {`${t('Compare candidates')} (${count}/${COMPARISON_LIMIT})`}
      </Button>
      <p role="status" className="min-w-0 flex-1 text-sm text-muted-foreground">
        {t('Select 2–3 saved candidates to compare.')}
      </p>
      {anySelected && (
        <Button size="sm" variant="ghost" onClick={onClear}>
          {t('Clear selection')}
        </Button>
      )}
    </div>
  );
}
