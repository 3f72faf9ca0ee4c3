// (placeholder until this view is built)
export function SettingsView() {
  return <p>Not built yet.</p>;
}
