// (placeholder until this view is built)
export function BreedDesignerView() {
  return <p>Not built yet.</p>;
}
