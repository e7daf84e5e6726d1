import { FolderOpen, List, Play, Plus, type LucideIcon } from "lucide-react";
import { launchSession, openProjectSelector } from "@/lib/actions";
import { useHookStatus } from "@/lib/queries";
import { useProjectsChanged, useWindowFocus } from "@/lib/subscriptions";
import type { LaunchMode } from "@/lib/types";
import { Button } from "@/components/ui/button";

const LAUNCH_MODES: Array<{ label: string; sub: string; icon: LucideIcon; mode: LaunchMode }> = [
  { label: "Continue Last", sub: "Resume most recent session", icon: Play, mode: "continue" },
  { label: "Browse Sessions", sub: "Pick a session to resume", icon: List, mode: "resume" },
  { label: "New Session", sub: "Start a fresh session", icon: Plus, mode: "new" },
];

/** Picks the project and launches Claude Code for it in a new terminal window. */
export function SessionHubCard() {
  const { data, refetch } = useHookStatus();
  const project = data?.activeProject ? data.activeProject : null;
  const refresh = () => void refetch();
  useWindowFocus(refresh);
  useProjectsChanged(refresh);

  return (
    // Every text wraps rather than being cut. Where the column (a size container) is narrow, as in
    // the main window with the sidebar expanded, they take more lines, and a tighter spacing keeps
    // them all within the card's height.
    <section
      className="brass-panel flex h-full flex-col gap-3 rounded-lg p-4 [@container(max-width:14rem)]:gap-2 [@container(max-width:14rem)]:px-3"
      aria-labelledby="session-hub-title"
    >
      <div className="flex items-center gap-2">
        <span className="text-muted-foreground/60" aria-hidden>
          ⚙
        </span>
        <h2 id="session-hub-title" className="font-display text-base font-semibold">
          Session Hub
        </h2>
        <div className="h-px flex-1 bg-border" aria-hidden />
      </div>

      <Button
        className="h-auto min-h-10 w-full justify-start whitespace-normal bg-accent text-left text-accent-foreground hover:bg-accent/90"
        onClick={() => void openProjectSelector()}
      >
        <FolderOpen aria-hidden />
        <span className="min-w-0 [overflow-wrap:anywhere]">{project ? `Project: ${project}` : "Select Project"}</span>
      </Button>

      <p className="text-sm">Launch a Claude Code session in a new terminal window.</p>
      <p className="text-xs text-muted-foreground">
        Sessions opened here are bound to this directory. Resume them using Continue Last or Browse Sessions — not{" "}
        <code className="font-mono text-accent">claude --resume</code> from another folder.
      </p>

      <div className="flex flex-col gap-2">
        {LAUNCH_MODES.map(({ label, sub, icon: Icon, mode }) => (
          <button
            key={mode}
            type="button"
            onClick={() => void launchSession(mode, project)}
            className="flex items-center gap-3 rounded-md border border-accent/20 bg-card/60 px-3 py-2 text-left transition-colors hover:border-accent/50 hover:bg-accent/10"
          >
            <Icon className="h-4 w-4 shrink-0 text-accent" aria-hidden />
            <span className="min-w-0">
              <span className="block text-sm font-medium">{label}</span>
              <span className="block text-xs text-muted-foreground">{sub}</span>
            </span>
          </button>
        ))}
      </div>
    </section>
  );
}
