// (placeholder until this view is built)
export function PedigreeExplorerView() {
  return <p>Not built yet.</p>;
}
