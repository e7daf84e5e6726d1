import { Clock, FolderOpen, Minus, X, Zap } from "lucide-react";
import { STATUS_COLOURS, type SessionStatus } from "@/lib/health";
import type { SecondsClock } from "@/lib/use-elapsed-seconds";
import { closeCurrentWindow, minimizeCurrentWindow } from "@/lib/window-actions";
import { cn } from "@/lib/utils";
import { SessionClock } from "./SessionClock";

interface DashboardHeaderProps {
  projectName: string;
  clock: SecondsClock;
  status: SessionStatus;
}

/** Product name, active project with its health dot, session clock, minimize and close. */
export function DashboardHeader({ projectName, clock, status }: DashboardHeaderProps) {
  return (
    <header className="flex items-center justify-between border-b bg-card/40 px-4 py-2">
      <div className="flex min-w-0 items-center gap-3 text-sm">
        <Zap className="h-4 w-4 shrink-0 text-accent" aria-hidden />
        <span className="font-display font-bold">
          Tavrick<span className="text-accent">BRAMM</span>
        </span>
        <span className="text-muted-foreground/50" aria-hidden>
          ◆
        </span>
        <span className="flex min-w-0 items-center gap-1.5 text-muted-foreground">
          <FolderOpen className="h-3.5 w-3.5 shrink-0" aria-hidden />
          <span className="truncate font-mono text-xs text-foreground" data-testid="header-project">
            {projectName}
          </span>
          <span
            data-testid="header-status-dot"
            data-status={status}
            className={cn("inline-block h-2 w-2 shrink-0 animate-status-pulse rounded-full", STATUS_COLOURS[status].dot)}
          />
        </span>
        <span className="flex items-center gap-1.5 text-muted-foreground">
          <Clock className="h-3.5 w-3.5" aria-hidden />
          <span className="font-mono text-xs" data-testid="header-clock">
            <SessionClock clock={clock} />
          </span>
        </span>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        <button
          type="button"
          aria-label="Minimize"
          onClick={() => void minimizeCurrentWindow()}
          className="flex h-6 w-6 items-center justify-center rounded text-muted-foreground transition-colors hover:bg-muted hover:text-foreground"
        >
          <Minus className="h-3.5 w-3.5" aria-hidden />
        </button>
        <button
          type="button"
          aria-label="Close"
          onClick={() => void closeCurrentWindow()}
          className="flex h-6 w-6 items-center justify-center rounded text-muted-foreground transition-colors hover:bg-destructive/20 hover:text-destructive"
        >
          <X className="h-3.5 w-3.5" aria-hidden />
        </button>
      </div>
    </header>
  );
}
