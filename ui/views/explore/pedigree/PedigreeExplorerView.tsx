// Pedigree Explorer: the recorded neighbourhood of one line as a four-column graph, with its details and next steps.
import { Suspense, lazy, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { Link, useNavigate, useSearchParams } from 'react-router';
import {
  ChevronRightIcon,
  DownloadIcon,
  MaximizeIcon,
  RotateCcwIcon,
  ZoomInIcon,
  ZoomOutIcon,
  type LucideIcon,
} from 'lucide-react';
import { useTheme } from 'next-themes';
import { useTranslate } from '@/i18n/language';
import type { PedigreeNeighborhood } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useViewState } from '@/shell/use-view-state';
import { useViewData } from '@/shell/view-data-loader';
import { Badge } from '@/shell/ui/badge';
import { Button } from '@/shell/ui/button';
import { Card, CardContent } from '@/shell/ui/card';
import {
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
} from '@/shell/ui/dropdown-menu';
import { SearchInput } from '@/shell/ui/input';
import { crossLabHref, lineProfileHref } from '../shared/links';
import { Availability, DetailRow, FailureAlert, LoadingLine } from '@/shell/status';
import type { CanvasControls } from './PedigreeCanvas';
import {
  DEFAULT_LINE_ID,
  centredLineId,
  generationCounts,
  layoutEdges,
  layoutNodes,
  visibleEdges,
} from './pedigree-layout';

const PedigreeCanvas = lazy(() => import('./PedigreeCanvas'));

const COLUMN_CAPTIONS = ['ANCESTORS · −2', 'PARENTS · −1', 'SELECTED', 'DESCENDANTS · +1'] as const;

const HISTORY_LENGTH = 8;

export function PedigreeExplorerView() {
  const [params] = useSearchParams();
  const navigate = useNavigate();
  // The address names the line when it carries one; otherwise the line last looked at comes back.
  const [lastLine, setLastLine] = useViewState<string>('pedigree/line', DEFAULT_LINE_ID);
  const [history, setHistory] = useViewState<readonly string[]>('pedigree/history', []);
  const lineId = centredLineId(params, lastLine);
  const { reference } = useServices();
  const { data, error } = useViewData(() => reference.getPedigreeNeighborhood(lineId), [reference, lineId]);

  useEffect(() => {
    if (data === undefined) return;
    setLastLine(data.selectedId);
    setHistory((current) =>
      [data.selectedId, ...current.filter((id) => id !== data.selectedId)].slice(0, HISTORY_LENGTH),
    );
  }, [data, setLastLine, setHistory]);

  // The address always names the line shown, so Back and Forward return to the lines seen, not to the last one.
  const named = params.has('line') || params.has('select');
  useEffect(() => {
    if (!named) navigate({ search: `?line=${encodeURIComponent(lineId)}` }, { replace: true });
  }, [named, lineId, navigate]);

  const recentre = (id: string) => {
    if (id === lineId) return;
    navigate({ search: `?line=${encodeURIComponent(id)}` });
  };

  if (error !== undefined) return <FailureAlert text={error} />;
  if (data === undefined) return <LoadingLine text="Loading local pedigree…" />;
  // A fresh neighbourhood rebuilds the toolbar, its search text and the canvas from scratch.
  return (
    <PedigreeContent
      key={data.selectedId}
      neighborhood={data}
      onRecentre={recentre}
      history={history.filter((id) => id !== data.selectedId)}
    />
  );
}

function PedigreeContent({
  neighborhood,
  onRecentre,
  history,
}: {
  neighborhood: PedigreeNeighborhood;
  onRecentre: (id: string) => void;
  history: readonly string[];
}) {
  const { t } = useTranslate();
  const { resolvedTheme } = useTheme();
  const controls = useRef<CanvasControls>(null);
  const canvasRef = useRef<HTMLDivElement>(null);
  const [resets, setResets] = useState(0);
  const [expandedFamilies, setExpandedFamilies] = useViewState<readonly string[]>('pedigree/expanded', []);
  const expanded = expandedFamilies.includes(neighborhood.selectedId);
  const expand = () => setExpandedFamilies((current) => [...current, neighborhood.selectedId]);
  const nodes = useMemo(() => layoutNodes(neighborhood, expanded), [neighborhood, expanded]);
  const edges = useMemo(() => layoutEdges(visibleEdges(neighborhood.edges, nodes)), [neighborhood, nodes]);
  const captions = COLUMN_CAPTIONS.map((caption) => t(caption));
  const [exportFailed, setExportFailed] = useState(false);
  const exportAs = (kind: 'svg' | 'png') => {
    setExportFailed(false);
    import('./pedigree-export')
      .then(({ exportPedigree }) =>
        exportPedigree(kind, { nodes, edges, captions, lineId: neighborhood.selectedId, t }),
      )
      .catch((failure: unknown) => {
        console.error('Tandura', failure);
        setExportFailed(true);
      });
  };
  const counts = generationCounts(neighborhood.nodes);
  const centred = neighborhood.nodes.find((node) => node.id === neighborhood.selectedId);

  return (
    <div className="@container mx-auto w-full max-w-[1208px]">
      <p className="sr-only">
        {t('Ancestors:')} {counts.ancestors}
        {t('. Descendants:')} {counts.descendants}.
      </p>
      <div className="flex flex-col gap-4 @[60rem]:flex-row @[60rem]:items-start">
        <section
          aria-label={t('Pedigree graph')}
          className="flex min-w-0 flex-1 flex-col gap-3 @[60rem]:max-w-[800px]"
        >
          <Toolbar
            counts={counts}
            onAncestors={() => controls.current?.showColumn('ancestor')}
            onDescendants={() => {
              if (!expanded && counts.descendants > nodes.filter((n) => n.column === 'descendant').length)
                expand();
              controls.current?.showColumn('descendant');
            }}
            onExport={exportAs}
            onSearch={onRecentre}
            onZoomIn={() => controls.current?.zoomIn()}
            onZoomOut={() => controls.current?.zoomOut()}
            onFit={() => controls.current?.fitView()}
            onReset={() => setResets((count) => count + 1)}
          />
          {exportFailed && <FailureAlert text="The pedigree picture could not be saved. Try again." />}
          <div
            ref={canvasRef}
            className="flex h-[max(420px,calc(100vh-16rem))] flex-col overflow-hidden rounded-xl border border-border bg-panel"
          >
            <div className="relative min-h-0 flex-1">
              <Suspense fallback={null}>
                <PedigreeCanvas
                  key={`${resets}-${expanded}`}
                  nodes={nodes}
                  edges={edges}
                  onOpen={onRecentre}
                  onExpand={expand}
                  captions={captions}
                  controlsRef={controls}
                  colorMode={resolvedTheme === 'dark' ? 'dark' : 'light'}
                  animateFit={resets > 0}
                />
              </Suspense>
            </div>
          </div>
          <Legend />
        </section>

        <section
          aria-label={t('Selected line details')}
          className="flex w-full shrink-0 flex-col gap-4 @[60rem]:w-[300px] @[75rem]:w-[340px]"
        >
          <Card>
            <CardContent className="flex flex-col">
              <h2 className="mb-2 font-mono text-xl font-bold break-all">{neighborhood.selectedId}</h2>
              <dl className="divide-y divide-border text-sm">
                <DetailRow label={t('Recorded parents')}>
                  {neighborhood.detail.recordedParents.length > 0 ? (
                    <span className="font-mono break-words">
                      {neighborhood.detail.recordedParents.join(', ')}
                    </span>
                  ) : (
                    t('None recorded')
                  )}
                </DetailRow>
                <DetailRow label={t('Recorded descendants')}>
                  <span className="tabular-nums">{neighborhood.detail.recordedDescendants}</span>
                </DetailRow>
                <DetailRow label={t('Genotype availability')}>
                  <Availability
                    available={centred?.hasGenotype ?? neighborhood.detail.genotype === 'available'}
                  />
                </DetailRow>
                <DetailRow label={t('Phenotype availability')}>
                  <Availability
                    available={centred?.hasPhenotype ?? neighborhood.detail.phenotype === 'available'}
                  />
                </DetailRow>
              </dl>
              <p className="mt-3 border-t border-border pt-3 text-xs text-muted-foreground">
                {t('Example data. Edges show recorded parent–offspring relationships only.')}
              </p>
              {history.length > 0 && (
                <div className="mt-3 border-t border-border pt-3">
                  <p className="section-caption mb-1.5">{t('Recently viewed')}</p>
                  <div className="flex flex-wrap gap-1.5">
                    {history.map((id) => (
                      <Button
                        key={id}
                        variant="outline"
                        size="xs"
                        className="font-mono"
                        onClick={() => onRecentre(id)}
                      >
                        {id}
                      </Button>
                    ))}
                  </div>
                </div>
              )}
            </CardContent>
          </Card>
          <Card size="sm">
            <CardContent className="flex flex-col gap-2">
              <Button asChild variant="outline" className="h-10">
                <Link to={lineProfileHref(neighborhood.selectedId)}>{t('Open Line Profile')}</Link>
              </Button>
              <Button asChild className="h-10">
                <Link to={crossLabHref('a', neighborhood.selectedId)}>{t('Use as Parent A')}</Link>
              </Button>
              <Button asChild variant="outline" className="h-10">
                <Link to={crossLabHref('b', neighborhood.selectedId)}>{t('Use as Parent B')}</Link>
              </Button>
            </CardContent>
          </Card>
        </section>
      </div>
    </div>
  );
}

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

function Toolbar({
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

function Legend() {
  const { t } = useTranslate();
  return (
    <div className="flex flex-wrap items-center gap-x-4 gap-y-2 border-t border-border pt-3 text-xs">
      <LegendItem swatch={<span className="size-3 rounded-[3px] bg-accent ring-1 ring-primary/40" />}>
        {t('Selected')}
      </LegendItem>
      <LegendItem swatch={<span className="size-3 rounded-[3px] bg-foreground/70" />}>
        {t('Genotype available')}
      </LegendItem>
      <LegendItem swatch={<span className="size-3 rounded-[3px] border border-muted-foreground/70" />}>
        {t('No genotype')}
      </LegendItem>
      <LegendItem
        swatch={<span className="h-3 w-5 rounded-[3px] border border-graph-missing-border bg-secondary" />}
      >
        {t('Missing record')}
      </LegendItem>
      <span className="ml-auto text-[11px] text-muted-foreground">
        {t('Recorded relationships only · no inference from SNP similarity')}
      </span>
    </div>
  );
}

function LegendItem({ swatch, children }: { swatch: ReactNode; children: ReactNode }) {
  return (
    <span className="inline-flex items-center gap-1.5">
      <span aria-hidden className="inline-flex">
        {swatch}
      </span>
      {children}
    </span>
  );
}
