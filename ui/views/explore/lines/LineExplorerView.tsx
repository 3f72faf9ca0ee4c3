// (placeholder until this view is built)
export function LineExplorerView() {
  return <p>Not built yet.</p>;
}
