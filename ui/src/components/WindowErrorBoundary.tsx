import { Component, type ReactNode } from "react";

interface State {
  failed: boolean;
}

/**
 * What a window shows when its view throws while drawing: a short message and a way to load the
 * page again, instead of an empty window. React still writes the error to the console.
 */
export class WindowErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failed: false };

  static getDerivedStateFromError(): State {
    return { failed: true };
  }

  render() {
    if (!this.state.failed) return this.props.children;
    return (
      <div
        role="alert"
        className="flex h-screen flex-col items-center justify-center gap-3 bg-background p-3 text-center text-xs text-foreground"
      >
        <p>Something went wrong in this window.</p>
        <button
          type="button"
          onClick={() => window.location.reload()}
          className="rounded border border-accent/40 bg-accent/20 px-3 py-1.5 font-mono hover:bg-accent/30"
        >
          Reload
        </button>
      </div>
    );
  }
}
