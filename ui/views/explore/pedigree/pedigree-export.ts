// The pedigree as a picture the breeder can keep: the graph laid out for a landscape page, drawn as a standalone SVG
// in the current theme's colours, or that SVG rendered to a PNG no larger than a printable page.
import { getSmoothStepPath, Position } from '@xyflow/react';
import type { HostClient } from '@/host/host';
import { saveBinaryFile, saveTextFile, type SaveOutcome } from '@/services/file-dialogs';
import {
  GENERATIONS,
  NODE_HEIGHT,
  NODE_WIDTH,
  generationCaptions,
  type CanvasEdge,
  type CanvasNode,
} from './pedigree-layout';
import type { Translate } from '@/i18n/translate';

export interface PedigreePicture {
  nodes: readonly CanvasNode[];
  edges: readonly CanvasEdge[];
  captions: readonly string[];
  lineId: string;
  t: Translate;
}

const MARGIN = 24;
const PNG_SCALE = 2;
/** The longest side of an exported PNG: an A4 page at about 350 dpi, and well inside what image viewers open. */
export const MAX_PNG_SIDE = 4096;

/** Twice the picture's size for sharp print, reduced when that would pass the page bound. */
export function pngScale(width: number, height: number): number {
  return Math.min(PNG_SCALE, MAX_PNG_SIDE / width, MAX_PNG_SIDE / height);
}

export function pngSize(width: number, height: number): { width: number; height: number } {
  const scale = pngScale(width, height);
  return { width: Math.floor(width * scale), height: Math.floor(height * scale) };
}

/** The theme's colours as the page has them now, so the file looks like the screen. */
function themeColours(root: Element = document.documentElement) {
  const style = getComputedStyle(root);
  const read = (name: string, fallback: string) => style.getPropertyValue(name).trim() || fallback;
  return {
    background: read('--tnd-panel-bg', '#fbfaf7'),
    card: read('--card', '#fff'),
    text: read('--foreground', '#1b1f1d'),
    muted: read('--muted-foreground', '#5f6561'),
    border: read('--tnd-graph-border', '#c9c5bb'),
    accent: read('--accent', '#e3efe8'),
    primary: read('--primary', '#256b50'),
    secondary: read('--secondary', '#f6f4ee'),
  };
}

function escapeXml(text: string): string {
  return text.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

export function pedigreeSvg(picture: PedigreePicture, colours = themeColours()): string {
  const { nodes, edges, captions, t } = picture;
  const captionBoxes = generationCaptions(nodes);
  const left = Math.min(0, ...nodes.map((n) => n.position.x));
  const right = Math.max(NODE_WIDTH, ...nodes.map((n) => n.position.x + NODE_WIDTH));
  const bottom = Math.max(NODE_HEIGHT, ...nodes.map((n) => n.position.y + NODE_HEIGHT));
  const top = Math.min(0, ...captionBoxes.map((caption) => caption.y)) - 8;
  const width = right - left + 2 * MARGIN;
  const height = bottom - top + 2 * MARGIN;
  const byId = new Map(nodes.map((node) => [node.id, node]));
  const parts: string[] = [];
  parts.push(
    `<svg xmlns="http://www.w3.org/2000/svg" width="${width}" height="${height}" viewBox="${left - MARGIN} ${top - MARGIN} ${width} ${height}" font-family="Geist Variable, system-ui, sans-serif">`,
    `<rect x="${left - MARGIN}" y="${top - MARGIN}" width="${width}" height="${height}" fill="${colours.background}"/>`,
  );
  for (const caption of captionBoxes) {
    parts.push(
      `<text x="${caption.x + caption.width / 2}" y="${caption.y + 12}" text-anchor="middle" font-size="11" font-weight="600" letter-spacing="0.5" fill="${colours.muted}">${escapeXml(captions[GENERATIONS.indexOf(caption.column)] ?? '')}</text>`,
    );
  }
  for (const edge of edges) {
    const source = byId.get(edge.source);
    const target = byId.get(edge.target);
    if (!source || !target) continue;
    const [path] = getSmoothStepPath({
      sourceX: source.position.x + NODE_WIDTH / 2,
      sourceY: source.position.y + NODE_HEIGHT,
      sourcePosition: Position.Bottom,
      targetX: target.position.x + NODE_WIDTH / 2,
      targetY: target.position.y,
      targetPosition: Position.Top,
    });
    parts.push(`<path d="${path}" fill="none" stroke="${colours.border}" stroke-width="1.5"/>`);
  }
  for (const node of nodes) {
    const { x, y } = node.position;
    const { kind } = node.data;
    const fill = kind === 'selected' ? colours.accent : kind === 'more' ? colours.secondary : colours.card;
    const stroke = kind === 'selected' ? colours.primary : colours.border;
    const label = kind === 'more' ? t('+{count} more', { count: node.data.hidden ?? 0 }) : node.data.label;
    parts.push(
      `<rect x="${x}" y="${y}" width="${NODE_WIDTH}" height="${NODE_HEIGHT}" rx="6" fill="${fill}" stroke="${stroke}"${kind === 'more' ? ' stroke-dasharray="4 3"' : ''}/>`,
      `<text x="${x + 10}" y="${y + NODE_HEIGHT / 2 + 4}" font-size="12" font-family="ui-monospace, monospace" fill="${colours.text}">${escapeXml(label)}</text>`,
    );
    if (kind !== 'more') {
      parts.push(
        node.data.hasGenotype
          ? `<circle cx="${x + NODE_WIDTH - 12}" cy="${y + NODE_HEIGHT / 2}" r="3.5" fill="${colours.primary}"/>`
          : `<circle cx="${x + NODE_WIDTH - 12}" cy="${y + NODE_HEIGHT / 2}" r="3" fill="none" stroke="${colours.muted}"/>`,
      );
    }
  }
  parts.push('</svg>');
  return parts.join('');
}

function svgToPng(svg: string): Promise<Blob> {
  return new Promise((resolve, reject) => {
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    const image = new Image();
    image.onload = () => {
      const canvas = document.createElement('canvas');
      const size = pngSize(image.width, image.height);
      const scale = pngScale(image.width, image.height);
      canvas.width = size.width;
      canvas.height = size.height;
      const context = canvas.getContext('2d');
      if (!context) {
        URL.revokeObjectURL(url);
        reject(new Error('No drawing context for the PNG.'));
        return;
      }
      context.scale(scale, scale);
      context.drawImage(image, 0, 0);
      URL.revokeObjectURL(url);
      canvas.toBlob(
        (blob) => (blob ? resolve(blob) : reject(new Error('The PNG could not be made.'))),
        'image/png',
      );
    };
    image.onerror = () => {
      URL.revokeObjectURL(url);
      reject(new Error('The pedigree picture could not be drawn.'));
    };
    image.src = url;
  });
}

export function pedigreeFileName(kind: 'svg' | 'png', lineId: string): string {
  return `pedigree-${lineId.replace(/[^A-Za-z0-9_-]/g, '_')}.${kind}`;
}

/** The picture to the file chosen in the save dialog, as every export goes (a download without a dialog). */
export async function exportPedigree(
  host: HostClient,
  kind: 'svg' | 'png',
  picture: PedigreePicture,
): Promise<SaveOutcome> {
  const svg = pedigreeSvg(picture);
  const suggestedName = pedigreeFileName(kind, picture.lineId);
  if (kind === 'svg') {
    return saveTextFile(host, {
      suggestedName,
      filter: { name: 'SVG image', extensions: ['svg'] },
      contentType: 'image/svg+xml',
      text: svg,
    });
  }
  return saveBinaryFile(host, {
    suggestedName,
    filter: { name: 'PNG image', extensions: ['png'] },
    blob: await svgToPng(svg),
  });
}
