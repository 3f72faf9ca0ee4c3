// The navigation lists and the title/subtitle each route shows in the header.
import type { LucideIcon } from 'lucide-react';
import {
  ChartColumn,
  Dna,
  FlaskConical,
  FolderKanban,
  GitFork,
  Info,
  LayoutDashboard,
  ScanSearch,
  Settings,
} from 'lucide-react';

export interface NavItem {
  label: string;
  route: string;
  icon: LucideIcon;
}

export const PRIMARY_NAV: readonly NavItem[] = [
  { label: 'Overview', route: '/', icon: LayoutDashboard },
  { label: 'Line Explorer', route: '/lines', icon: ScanSearch },
  { label: 'Pedigree Explorer', route: '/pedigree', icon: GitFork },
  { label: 'Cross Lab', route: '/cross-lab', icon: FlaskConical },
  { label: 'Breed Designer', route: '/breed-designer', icon: Dna },
  { label: 'Candidate Workspace', route: '/candidates', icon: FolderKanban },
  { label: 'Model Insights', route: '/model-insights', icon: ChartColumn },
];

export const SECONDARY_NAV: readonly NavItem[] = [
  { label: 'Settings', route: '/settings', icon: Settings },
  { label: 'About Tandura', route: '/about', icon: Info },
];

export interface RouteHeader {
  title: string;
  subtitle: string;
}

const ROUTE_HEADERS: ReadonlyMap<string, RouteHeader> = new Map([
  ['/', { title: 'Overview', subtitle: 'Explore rice breeding data and manage your research workspace.' }],
  [
    '/lines',
    { title: 'Line Explorer', subtitle: 'Search, filter, and inspect historical rice breeding lines.' },
  ],
  [
    '/pedigree',
    { title: 'Pedigree Explorer', subtitle: 'Investigate recorded parent–offspring relationships.' },
  ],
  [
    '/cross-lab',
    {
      title: 'Cross Lab',
      subtitle: 'Explore parent combinations and historical cross-level trait estimates.',
    },
  ],
  [
    '/breed-designer',
    {
      title: 'Breed Designer',
      subtitle: 'Construct and explore candidate crosses using user-defined criteria.',
    },
  ],
  [
    '/candidates',
    { title: 'Candidate Workspace', subtitle: 'Organize candidate crosses and document research decisions.' },
  ],
  [
    '/model-insights',
    {
      title: 'Model Insights',
      subtitle: 'Understand model performance, validation protocols, and limitations.',
    },
  ],
  ['/settings', { title: 'Settings', subtitle: 'Configure appearance, local storage, and local analysis.' }],
  [
    '/about',
    { title: 'About Tandura', subtitle: 'Product information, attribution, and scientific limitations.' },
  ],
]);

/** The header of a path; any path outside the table (as the router shows the Overview there) takes the Overview's. */
export function routeHeaderFor(pathname: string): RouteHeader {
  const path = pathname.length > 1 ? pathname.replace(/\/+$/, '') : pathname;
  return ROUTE_HEADERS.get(path.toLowerCase()) ?? ROUTE_HEADERS.get('/')!;
}
