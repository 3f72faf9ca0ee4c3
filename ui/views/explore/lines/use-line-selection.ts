// Which line the profile shows: kept across visits, and set from `?select=` in the address.
import { useEffect } from 'react';
import { useLocation, useSearchParams } from 'react-router';
import { useViewRef, useViewState } from '@/shell/use-view-state';

/** `select` in the address picks the line whenever the query string changes; picking inside the view leaves the address alone. */
export function useLineSelection(): [string | null, (id: string) => void] {
  const { search } = useLocation();
  const [params] = useSearchParams();
  const [selected, setSelected] = useViewState<string | null>('lines/selected', null);
  const seenSearch = useViewRef<string | null>('lines/seen-search', null);
  useEffect(() => {
    if (seenSearch.current === search) return;
    seenSearch.current = search;
    const wanted = params.get('select');
    if (wanted !== null) setSelected(wanted);
  }, [search, params, seenSearch, setSelected]);
  // Before the effect has run, the address already names the line to show.
  const fromAddress = seenSearch.current !== search ? params.get('select') : null;
  return [fromAddress ?? selected, setSelected];
}
