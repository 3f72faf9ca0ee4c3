// The pedigree graph canvas (loaded on demand): fixed node boxes, smooth-step edges, captions that move with
// the graph, pan, zoom out to an overview, and fits, once the boxes are measured, to the older generations and the
// first rows of descendants at a zoom that keeps labels at 11 px or more.
import { memo, useEffect, useImperativeHandle, useRef, useState, type CSSProperties, type Ref } from 'react';
import {
  Background,
  Handle,
  Position,
  ReactFlow,
  ReactFlowProvider,
  useNodesState,
  useReactFlow,
  ViewportPortal,
  type ColorMode,
  type Node,
  type NodeProps,
} from '@xyflow/react';
import '@xyflow/react/dist/style.css';
import { useTranslate } from '@/i18n/language';
import { cn } from '@/shell/ui/cn';
import { Tooltip, TooltipContent, TooltipTrigger } from '@/shell/ui/tooltip';
import {
  FIT_PADDING,
  GENERATIONS,
  MORE_NODE_ID,
  GRID_GAP,
  NODE_HEIGHT,
  NODE_WIDTH,
  OVERVIEW_ZOOM,
  READABLE_ZOOM,
  RESET_FIT_DURATION_MS,
  fitNodeIds,
  generationCaptions,
  type CanvasEdge,
  type CanvasNode,
  type GidNodeData,
} from './pedigree-layout';
import type { PedigreeColumn } from '@/services/reference-types';

export interface CanvasControls {
  zoomIn(): void;
  zoomOut(): void;
  fitView(): void;
  /** Brings one generation into view at a readable zoom. */
  showColumn(column: PedigreeColumn): void;
}

export interface PedigreeCanvasProps {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  onOpen: (id: string) => void;
  /** The "+N more" node was pressed. */
  onExpand: () => void;
  /** Generation captions, translated, from the oldest generation down. */
  captions: readonly string[];
  controlsRef: Ref<CanvasControls>;
  colorMode: ColorMode;
  /** After a reset the fit is animated; the first fit is immediate. */
  animateFit: boolean;
}

type GidNode = Node<GidNodeData & { onOpen: (id: string) => void; onExpand: () => void }, 'gid'>;

const KIND_STYLES = {
  normal: 'bg-card border-graph-border text-foreground',
  selected: 'bg-accent border-primary text-accent-foreground',
  missing: 'bg-graph-missing border-graph-missing-border text-muted-foreground',
  more: 'bg-secondary border-dashed border-graph-border text-foreground',
} as const;

const GidNodeView = memo(function GidNodeView({ id, data, selected }: NodeProps<GidNode>) {
  const { t } = useTranslate();
  const genotypeText = data.hasGenotype ? t('Genotype available') : t('No genotype');
  const more = data.kind === 'more';
  return (
    <div style={{ width: NODE_WIDTH, height: NODE_HEIGHT }} className="relative">
      <Handle
        type="target"
        position={Position.Top}
        isConnectable={false}
        className="!border-0 !bg-transparent"
      />
      <button
        type="button"
        onClick={() => (more ? data.onExpand() : data.onOpen(id))}
        aria-label={more ? t('Show {count} more descendants', { count: data.hidden ?? 0 }) : undefined}
        className={cn(
          'nodrag flex h-full w-full cursor-pointer items-center gap-2 rounded-md border px-2.5 text-left shadow-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/60',
          KIND_STYLES[data.kind] ?? KIND_STYLES.normal,
          selected && 'ring-2 ring-primary ring-offset-1 ring-offset-(--tnd-panel-bg)',
        )}
      >
        {more ? (
          <span className="min-w-0 flex-1 truncate text-center text-xs font-medium">
            {t('+{count} more', { count: data.hidden ?? 0 })}
          </span>
        ) : (
          <>
            <span className="min-w-0 flex-1 truncate font-mono text-xs font-medium">{data.label}</span>
            <GenotypeDot available={data.hasGenotype} text={genotypeText} />
          </>
        )}
      </button>
      <Handle
        type="source"
        position={Position.Bottom}
        isConnectable={false}
        className="!border-0 !bg-transparent"
      />
    </div>
  );
});

/**
 * The genotype dot with its tooltip. A graph can hold hundreds of nodes, so the tooltip is only mounted
 * while the pointer or focus is on the dot.
 */
function GenotypeDot({ available, text }: { available: boolean; text: string }) {
  const [active, setActive] = useState(false);
  const dot = (
    <span
      role="img"
      aria-label={text}
      onPointerEnter={() => setActive(true)}
      className={cn(
        'inline-block size-[7px] shrink-0 rounded-full',
        available ? 'bg-primary' : 'border border-muted-foreground/70',
      )}
    />
  );
  if (!active) return dot;
  return (
    <Tooltip open onOpenChange={(open) => setActive(open)}>
      <TooltipTrigger asChild>{dot}</TooltipTrigger>
      <TooltipContent>{text}</TooltipContent>
    </Tooltip>
  );
}

const NODE_TYPES = { gid: GidNodeView };

function Canvas({
  nodes,
  edges,
  onOpen,
  onExpand,
  captions,
  controlsRef,
  colorMode,
  animateFit,
}: PedigreeCanvasProps) {
  const flow = useReactFlow();
  const live = (from: readonly CanvasNode[]): GidNode[] =>
    from.map((node) => ({
      ...node,
      width: NODE_WIDTH,
      height: NODE_HEIGHT,
      data: { ...node.data, onOpen, onExpand },
    }));
  const [liveNodes, setLiveNodes, onNodesChange] = useNodesState<GidNode>(live(nodes));
  // A family opened from its "+N more" node grows in place: the view stays where it is, the boxes already drawn
  // keep their places, and focus goes to the first box that was folded.
  const shown = useRef(nodes);
  useEffect(() => {
    if (shown.current === nodes) return;
    const before = new Set(shown.current.map((node) => node.id));
    shown.current = nodes;
    setLiveNodes(live(nodes));
    const revealed = nodes.find((node) => node.column === 'descendant' && !before.has(node.id));
    if (revealed && before.has(MORE_NODE_ID)) {
      requestAnimationFrame(() =>
        document
          .querySelector<HTMLElement>(`.react-flow__node[data-id="${CSS.escape(revealed.id)}"] button`)
          ?.focus(),
      );
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the boxes follow the nodes only
  }, [nodes]);
  const fitOptions = (column?: PedigreeColumn) => ({
    nodes: fitNodeIds(nodes, column).map((id) => ({ id })),
    padding: FIT_PADDING,
    minZoom: READABLE_ZOOM,
    maxZoom: 1.5,
  });

  useImperativeHandle(
    controlsRef,
    () => ({
      zoomIn: () => void flow.zoomIn(),
      zoomOut: () => void flow.zoomOut(),
      fitView: () => void flow.fitView(fitOptions()),
      showColumn: (column: PedigreeColumn) => void flow.fitView({ ...fitOptions(column), duration: 200 }),
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a fit reads the nodes drawn at the time
    [flow, nodes],
  );

  const captionBoxes = generationCaptions(nodes);

  return (
    <ReactFlow
      nodes={liveNodes}
      edges={edges}
      nodeTypes={NODE_TYPES}
      onNodesChange={onNodesChange}
      // The canvas's own first fit waits until the boxes are measured, so it frames the wrapped rows as drawn.
      fitView
      fitViewOptions={{ ...fitOptions(), duration: animateFit ? RESET_FIT_DURATION_MS : undefined }}
      panOnScroll
      nodesDraggable={false}
      nodesConnectable={false}
      nodesFocusable={false}
      edgesFocusable={false}
      elementsSelectable
      minZoom={OVERVIEW_ZOOM}
      colorMode={colorMode}
      proOptions={{ hideAttribution: true }}
      // The canvas takes the panel colour and the graph border for its dot grid in both themes.
      style={
        {
          '--xy-background-color': 'transparent',
          '--xy-background-pattern-dots-color-default': 'var(--tnd-graph-border)',
        } as CSSProperties
      }
    >
      <Background gap={[GRID_GAP, GRID_GAP]} size={1} />
      {/* In graph coordinates, so the captions pan and zoom with their generations. */}
      <ViewportPortal>
        {captionBoxes.map((caption) => (
          <div
            key={caption.column}
            aria-hidden
            className="section-caption pointer-events-none absolute text-center text-[12px] whitespace-nowrap"
            style={{ transform: `translate(${caption.x}px, ${caption.y}px)`, width: caption.width }}
          >
            {/* On the panel's colour, so the edges fanning out under it do not cross the text. */}
            <span className="bg-panel px-1.5">{captions[GENERATIONS.indexOf(caption.column)]}</span>
          </div>
        ))}
      </ViewportPortal>
    </ReactFlow>
  );
}

export default function PedigreeCanvas(props: PedigreeCanvasProps) {
  return (
    <ReactFlowProvider>
      <Canvas {...props} />
    </ReactFlowProvider>
  );
}
