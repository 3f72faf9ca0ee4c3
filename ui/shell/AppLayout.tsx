// The window's frame: sidebar navigation, route header with the dataset and model chips, scrolling content.
import { useMemo, type ReactNode } from 'react';
import { NavLink, Outlet, useLocation } from 'react-router';
import { useTranslate } from '@/i18n/language';
import { ActiveTraitTable } from './ActiveTraitTable';
import { PRIMARY_NAV, SECONDARY_NAV, routeHeaderFor, type NavItem } from './navigation';
import { useServices } from './services-context';
import { StartupGate, startupServicesOf } from './StartupGate';
import { useProgrammeIdentity } from './use-programme-identity';

export const EMBLEM_URL = '/assets/Tandura_vector-DpX91AvT.svg';

export function AppLayout() {
  const services = useServices();
  const stages = useMemo(() => startupServicesOf(services), [services]);
  return (
    <div className="flex h-full min-h-0 bg-app text-foreground">
      <Sidebar />
      <div className="flex min-w-0 flex-1 flex-col">
        <AppHeader />
        <main className="min-h-0 flex-1 overflow-auto" data-testid="content">
          <div className="min-h-full p-6">
            <StartupGate hostMode={services.host.available} services={stages}>
              <ActiveTraitTable>
                <Outlet />
              </ActiveTraitTable>
            </StartupGate>
          </div>
        </main>
      </div>
    </div>
  );
}

function Sidebar() {
  const { t } = useTranslate();
  return (
    <aside className="flex w-[232px] shrink-0 flex-col border-r border-border bg-sidebar">
      <div className="flex h-[68px] shrink-0 items-center gap-2.5 px-4">
        <img
          src={EMBLEM_URL}
          alt=""
          width={40}
          height={40}
          className="size-10 shrink-0 dark:brightness-[1.9] dark:saturate-[0.8]"
        />
        <span className="text-lg font-semibold tracking-tight text-wordmark">Tandura</span>
      </div>
      <nav aria-label={t('Primary')} className="flex flex-col gap-0.5 px-3 pt-2 pb-3">
        {PRIMARY_NAV.map((item) => (
          <NavEntry key={item.route} item={item} />
        ))}
      </nav>
      <div aria-hidden className="mx-3 h-px shrink-0 bg-border" />
      <nav
        aria-label={t('Secondary')}
        className="mt-auto flex flex-col gap-0.5 border-t border-border px-3 py-3"
      >
        {SECONDARY_NAV.map((item) => (
          <NavEntry key={item.route} item={item} />
        ))}
      </nav>
    </aside>
  );
}

const navItemClasses =
  'group relative flex h-(--tnd-nav-height) items-center gap-2.5 rounded-md pr-2.5 pl-3.5 text-sm text-nav-label outline-none transition-colors focus-visible:ring-2 focus-visible:ring-ring/60';

function NavEntry({ item }: { item: NavItem }) {
  const { t } = useTranslate();
  const Icon = item.icon;
  const content: ReactNode = (
    <>
      <span
        aria-hidden
        className="absolute top-1/2 left-0 h-[22px] w-[3px] -translate-y-1/2 rounded-full bg-transparent group-aria-[current=page]:bg-nav-accent"
      />
      <Icon aria-hidden className="size-4 shrink-0 group-aria-[current=page]:text-nav-accent" />
      <span className="truncate">{t(item.label)}</span>
    </>
  );

  // Static classes with aria-current variants: NavLink marks the active item with aria-current="page".
  return (
    <NavLink
      to={item.route}
      end={item.route === '/'}
      className={`${navItemClasses} hover:bg-muted aria-[current=page]:bg-nav-active aria-[current=page]:font-medium aria-[current=page]:text-nav-label-active`}
    >
      {content}
    </NavLink>
  );
}

function AppHeader() {
  const { t } = useTranslate();
  const { pathname } = useLocation();
  const { title, subtitle } = routeHeaderFor(pathname);
  // No name at all until the host has said which programme is in use, so another's never shows a moment first.
  const identity = useProgrammeIdentity();
  const dataset = identity?.name;
  return (
    <header className="flex min-h-[68px] shrink-0 items-center justify-between gap-4 border-b border-border bg-app px-6 py-2">
      <div className="min-w-0">
        <h1 className="truncate text-base leading-tight font-semibold">{t(title)}</h1>
        {/* Longer in Bahasa Indonesia: at 1024 px the line wraps rather than losing its end. */}
        <p className="text-sm leading-snug text-muted-foreground">{t(subtitle)}</p>
      </div>
      <div className="flex shrink-0 items-center gap-2">
        <HeaderChip caption={t('Dataset')}>
          {dataset === undefined ? (
            <span aria-hidden className="block h-3 w-16 rounded-sm bg-muted" data-testid="dataset-pending" />
          ) : (
            <span className="block max-w-64 truncate" title={dataset}>
              {dataset}
            </span>
          )}
        </HeaderChip>
        {identity?.simulated && (
          <HeaderChip caption={t('Data')}>
            <span data-testid="simulated-chip">{t('Simulated')}</span>
          </HeaderChip>
        )}
      </div>
    </header>
  );
}

function HeaderChip({ caption, children }: { caption: string; children: ReactNode }) {
  return (
    <span className="inline-flex h-7 items-center gap-1.5 rounded-full border border-chip-border bg-chip px-3 text-xs shadow-(--tnd-card-shadow)">
      <span className="text-muted-foreground">{caption}</span>
      <span className="font-medium text-foreground">{children}</span>
    </span>
  );
}
