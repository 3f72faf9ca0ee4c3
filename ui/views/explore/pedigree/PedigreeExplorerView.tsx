// Pedigree Explorer: the recorded neighbourhood of one line as a graph of four generations, with its details, its
// family listed with the other parents, and next steps.
import { Suspense, lazy, useEffect, useMemo, useRef, useState } from 'react';
import { useNavigate, useSearchParams } from 'react-router';
import { useTheme } from 'next-themes';
import { useTranslate } from '@/i18n/language';
import type { PedigreeNeighborhood } from '@/services/reference-types';
import { useServices } from '@/shell/services-context';
import { useViewState } from '@/shell/use-view-state';
import { useViewData } from '@/shell/view-data-loader';
import { noticeText } from '@/shell/notice';
import { FailureAlert, LoadingLine } from '@/shell/status';
import type { CanvasControls } from './PedigreeCanvas';
import { PedigreeDetails } from './PedigreeDetails';
import { PedigreeFamilyList } from './PedigreeFamilyList';
import { PedigreeLegend } from './PedigreeLegend';
import { PedigreeToolbar } from './PedigreeToolbar';
import {
  DEFAULT_LINE_ID,
  EXPORT_COLUMNS,
  WRAP_COLUMNS,
  centredLineId,
  generationCounts,
  layoutEdges,
  layoutNodes,
  visibleEdges,
} from './pedigree-layout';
import { usePedigreeExport } from './use-pedigree-export';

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
  const cameFrom = history[0];
  const nodes = useMemo(
    () => layoutNodes(neighborhood, expanded, WRAP_COLUMNS, cameFrom),
    [neighborhood, expanded, cameFrom],
  );
  const edges = useMemo(() => layoutEdges(visibleEdges(neighborhood.edges, nodes)), [neighborhood, nodes]);
  const captions = COLUMN_CAPTIONS.map((caption) => t(caption));
  // The picture is laid out for a landscape page rather than for the panel.
  const pageNodes = useMemo(
    () => layoutNodes(neighborhood, expanded, EXPORT_COLUMNS, cameFrom),
    [neighborhood, expanded, cameFrom],
  );
  const { exportFailed, exported, exportAs } = usePedigreeExport({
    nodes: pageNodes,
    edges,
    captions,
    lineId: neighborhood.selectedId,
    t,
  });
  const counts = generationCounts(neighborhood.nodes);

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
          <PedigreeToolbar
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
          {exported !== null && (
            <p role="status" className="text-sm break-all text-muted-foreground">
              {noticeText(exported, t)}
            </p>
          )}
          <div
            ref={canvasRef}
            className="flex h-[max(420px,calc(100vh-16rem))] flex-col overflow-hidden rounded-xl border border-border bg-panel"
          >
            <div className="relative min-h-0 flex-1">
              <Suspense fallback={null}>
                <PedigreeCanvas
                  key={resets}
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
          <PedigreeLegend />
        </section>

        <PedigreeDetails neighborhood={neighborhood} history={history} onRecentre={onRecentre}>
          {neighborhood.descendants.length > 0 && (
            <PedigreeFamilyList family={neighborhood.descendants} onRecentre={onRecentre} />
          )}
        </PedigreeDetails>
      </div>
    </div>
  );
}
