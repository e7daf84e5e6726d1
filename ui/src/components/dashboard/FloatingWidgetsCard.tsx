import { Activity, Cat, Gauge, Layers, Zap, type LucideIcon } from "lucide-react";
import { Button } from "@/components/ui/button";
import { launchAllWidgets, toggleWidget } from "@/lib/actions";
import type { WidgetLabel } from "@/lib/types";

interface WidgetDescriptor {
  label: WidgetLabel;
  name: string;
  icon: LucideIcon;
  description: string;
}

const WIDGETS: WidgetDescriptor[] = [
  { label: "widget-turn-count", name: "Turn Count", icon: Gauge, description: "Floating counter pill" },
  { label: "widget-hook-status", name: "Hook Status", icon: Activity, description: "Status dot strip" },
  { label: "widget-quick-actions", name: "Quick Actions", icon: Zap, description: "Action buttons" },
  { label: "widget-bramm", name: "Bramm", icon: Cat, description: "Mascot companion" },
];

// Widget toggles report nothing to the user when they fail.
const ignore = () => {};

/** Shows or hides each of the four widget windows, or all of them in turn. */
export function FloatingWidgetsCard() {
  return (
    <section className="brass-panel flex h-full flex-col gap-3 rounded-lg p-4" aria-labelledby="floating-widgets-title">
      <div className="flex items-center gap-2">
        <span className="text-muted-foreground/60" aria-hidden>
          🧩
        </span>
        <h2 id="floating-widgets-title" className="font-display text-base font-semibold">
          Floating Widgets
        </h2>
        <div className="h-px flex-1 bg-border" aria-hidden />
      </div>
      <p className="text-sm">Launch floating overlays to monitor while working in Claude Code.</p>
      <p className="text-xs text-muted-foreground">Tip: Each widget uses ~80MB RAM. On low-end devices, use 1-2 at a time.</p>
      <div className="grid grid-cols-2 gap-2">
        {WIDGETS.map(({ label, name, icon: Icon, description }) => (
          <button
            key={label}
            type="button"
            onClick={() => toggleWidget(label).catch(ignore)}
            className="flex flex-col items-start gap-1 rounded-md border border-accent/20 bg-card/60 p-2 text-left transition-colors hover:border-accent/50 hover:bg-accent/10"
          >
            <Icon className="h-4 w-4 text-accent" aria-hidden />
            <span className="text-sm font-medium">{name}</span>
            <span className="text-[11px] leading-tight text-muted-foreground">{description}</span>
          </button>
        ))}
      </div>
      <Button
        className="mt-auto w-full bg-accent text-accent-foreground hover:bg-accent/90"
        onClick={() => launchAllWidgets().catch(ignore)}
      >
        <Layers aria-hidden />
        Launch All Widgets
      </Button>
    </section>
  );
}
