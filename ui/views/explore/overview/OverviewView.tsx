// (placeholder until this view is built)
export function OverviewView() {
  return <p>Not built yet.</p>;
}
