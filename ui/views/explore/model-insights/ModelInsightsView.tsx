// (placeholder until this view is built)
export function ModelInsightsView() {
  return <p>Not built yet.</p>;
}
