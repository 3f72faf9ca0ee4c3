// The pedigree graph canvas (loaded on demand): fixed node boxes, smooth-step edges, pan, zoom and fit.
import { memo, useImperativeHandle, useState, type CSSProperties, type Ref } from 'react';
import {
  Background,
  Handle,
  Position,
  ReactFlow,
  ReactFlowProvider,
  useNodesState,
  useReactFlow,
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
  GRID_GAP,
  NODE_HEIGHT,
  NODE_WIDTH,
  RESET_FIT_DURATION_MS,
  type CanvasEdge,
  type CanvasNode,
  type GidNodeData,
} from './pedigree-layout';

export interface CanvasControls {
  zoomIn(): void;
  zoomOut(): void;
  fitView(): void;
}

export interface PedigreeCanvasProps {
  nodes: CanvasNode[];
  edges: CanvasEdge[];
  onOpen: (id: string) => void;
  controlsRef: Ref<CanvasControls>;
  colorMode: ColorMode;
  /** After a reset the fit is animated; the first fit is immediate. */
  animateFit: boolean;
}

type GidNode = Node<GidNodeData & { onOpen: (id: string) => void }, 'gid'>;

const KIND_STYLES = {
  normal: 'bg-card border-graph-border text-foreground',
  selected: 'bg-accent border-primary text-accent-foreground',
  missing: 'bg-graph-missing border-graph-missing-border text-muted-foreground',
} as const;

const GidNodeView = memo(function GidNodeView({ id, data, selected }: NodeProps<GidNode>) {
  const { t } = useTranslate();
  const genotypeText = data.hasGenotype ? t('Genotype available') : t('No genotype');
  return (
    <div style={{ width: NODE_WIDTH, height: NODE_HEIGHT }} className="relative">
      <Handle
        type="target"
        position={Position.Left}
        isConnectable={false}
        className="!border-0 !bg-transparent"
      />
      <button
        type="button"
        onClick={() => data.onOpen(id)}
        className={cn(
          'nodrag flex h-full w-full cursor-pointer items-center gap-2 rounded-md border px-2.5 text-left shadow-sm outline-none focus-visible:ring-2 focus-visible:ring-ring/60',
          KIND_STYLES[data.kind] ?? KIND_STYLES.normal,
          selected && 'ring-2 ring-primary ring-offset-1 ring-offset-(--tnd-panel-bg)',
        )}
      >
        <span className="min-w-0 flex-1 truncate font-mono text-xs font-medium">{data.label}</span>
        <GenotypeDot available={data.hasGenotype} text={genotypeText} />
      </button>
      <Handle
        type="source"
        position={Position.Right}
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

function Canvas({ nodes, edges, onOpen, controlsRef, colorMode, animateFit }: PedigreeCanvasProps) {
  const flow = useReactFlow();
  const [liveNodes, , onNodesChange] = useNodesState<GidNode>(
    nodes.map((node) => ({
      ...node,
      width: NODE_WIDTH,
      height: NODE_HEIGHT,
      data: { ...node.data, onOpen },
    })),
  );

  useImperativeHandle(
    controlsRef,
    () => ({
      zoomIn: () => void flow.zoomIn(),
      zoomOut: () => void flow.zoomOut(),
      fitView: () => void flow.fitView({ padding: FIT_PADDING }),
    }),
    [flow],
  );

  return (
    <ReactFlow
      nodes={liveNodes}
      edges={edges}
      nodeTypes={NODE_TYPES}
      onNodesChange={onNodesChange}
      fitView
      fitViewOptions={{ padding: FIT_PADDING, duration: animateFit ? RESET_FIT_DURATION_MS : undefined }}
      nodesDraggable={false}
      nodesConnectable={false}
      nodesFocusable={false}
      edgesFocusable={false}
      elementsSelectable
      minZoom={0.01}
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
