// (placeholder until this view is built)
export function CrossLabView() {
  return <p>Not built yet.</p>;
}
