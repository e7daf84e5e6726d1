import { useMemo } from "react";
import { DOC_THRESHOLD, formatAge, healthBand } from "@/lib/health";
import { cn } from "@/lib/utils";
import { HealthBar } from "./HealthBar";

interface DocumentationHealthCardProps {
  count: number;
  threshold?: number;
  /** Epoch milliseconds of the last documentation pass. */
  lastDocumented: number;
}

/** The turn count against the documentation threshold, with its band and age. */
export function DocumentationHealthCard({ count, threshold = DOC_THRESHOLD, lastDocumented }: DocumentationHealthCardProps) {
  const band = healthBand(count);
  // Worked out when the timestamp changes only; it does not advance on its own.
  const age = useMemo(() => formatAge(lastDocumented, Date.now()), [lastDocumented]);

  return (
    <section className={cn("brass-panel space-y-2 rounded-lg p-3", band.glow)} data-testid="documentation-health">
      <div className="flex flex-wrap items-center justify-between gap-x-2">
        <h2 className="font-display text-sm italic">Documentation Health</h2>
        <span
          data-testid="health-band"
          // At the right also when the narrow column puts it on a line of its own.
          className={cn("ml-auto font-pixel text-[10px]", band.text, band.pulses && "animate-pulse-glow")}
        >
          {band.label}
        </span>
      </div>
      <HealthBar count={count} fill={band.fill} className="h-[10px]" />
      {/* The age stays at the right: beside the figures, or beneath them where the column is too
          narrow for both on one line. */}
      <div className="flex flex-wrap items-baseline justify-between gap-x-2">
        <span>
          <span className={cn("font-display text-2xl font-bold", band.text)} data-testid="health-count">
            {count}
          </span>
          <span className="ml-1 text-sm text-muted-foreground">/ {threshold}</span>
        </span>
        <span className="ml-auto font-mono text-xs text-muted-foreground" data-testid="health-age">
          {age}
        </span>
      </div>
    </section>
  );
}
