// The exported picture's size: the largest family fits a page at full sharpness, and no family passes the bound.
import { describe, expect, it } from 'vitest';
import type { PedigreeNode } from '@/services/reference-types';
import type { Translate } from '@/i18n/translate';
import { MAX_PNG_SIDE, pedigreeSvg, pngSize } from './pedigree-export';
import { EXPORT_COLUMNS, layoutNodes } from './pedigree-layout';

const colours = {
  background: '#fff',
  card: '#fff',
  text: '#000',
  muted: '#555',
  border: '#ccc',
  accent: '#efe',
  primary: '#060',
  secondary: '#eee',
};

function family(size: number): PedigreeNode[] {
  const node = (id: string, column: PedigreeNode['column']): PedigreeNode => ({
    id,
    label: id,
    column,
    depth: 0,
    kind: column === 'selected' ? 'selected' : 'normal',
    hasGenotype: true,
    hasPhenotype: true,
  });
  return [
    ...['G1', 'G2', 'G3', 'G4'].map((id) => node(id, 'ancestor')),
    node('P1', 'parent'),
    node('P2', 'parent'),
    node('GID_6141', 'selected'),
    ...Array.from({ length: size }, (_, i) => node(`GID_${20000 + i}`, 'descendant')),
  ];
}

function pictureSize(size: number) {
  const nodes = layoutNodes({ nodes: family(size), selectedId: 'GID_6141' }, true, EXPORT_COLUMNS);
  const t = ((text: string) => text) as Translate;
  const svg = pedigreeSvg(
    { nodes, edges: [], captions: ['A', 'P', 'S', 'D'], lineId: 'GID_6141', t },
    colours,
  );
  const [, width, height] = /^<svg [^>]*width="([\d.]+)" height="([\d.]+)"/.exec(svg)!.map(Number);
  return { width, height, svg };
}

describe('the exported picture', () => {
  it('draws a family of 136 on one landscape page at twice its size, every offspring on it', () => {
    const { width, height, svg } = pictureSize(136);
    expect(width).toBeGreaterThan(height);
    expect(pngSize(width, height)).toEqual({ width: 2 * width, height: 2 * height });
    expect(svg.match(/>GID_2\d{4}</g)).toHaveLength(136);
  });

  it.each([136, 2000])(`keeps the PNG of a family of %i within ${MAX_PNG_SIDE} px a side`, (size) => {
    const { width, height } = pictureSize(size);
    const png = pngSize(width, height);
    expect(png.width).toBeLessThanOrEqual(MAX_PNG_SIDE);
    expect(png.height).toBeLessThanOrEqual(MAX_PNG_SIDE);
  });
});
