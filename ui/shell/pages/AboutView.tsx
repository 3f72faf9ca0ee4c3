// (placeholder until this view is built)
export function AboutView() {
  return <p>Not built yet.</p>;
}
