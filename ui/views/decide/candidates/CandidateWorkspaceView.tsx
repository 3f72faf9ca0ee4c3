// (placeholder until this view is built)
export function CandidateWorkspaceView() {
  return <p>Not built yet.</p>;
}
