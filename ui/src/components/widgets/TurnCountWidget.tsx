import { useMemo } from "react";
import { HealthBar } from "@/components/dashboard/HealthBar";
import { DOC_THRESHOLD, formatAge, healthBand } from "@/lib/health";
import { useTurnCount } from "@/lib/queries";
import { cn } from "@/lib/utils";
import { WidgetFrame } from "./WidgetFrame";

const WIDGET_INTERVAL = 30_000;

/** The turn count against the documentation threshold, in a small floating window. */
export function TurnCountWidget() {
  const { data } = useTurnCount(WIDGET_INTERVAL);
  const count = data?.count ?? 0;
  const lastDocumentedAt = data?.lastDocumentedAt;
  const band = healthBand(count);
  // Worked out when the reported timestamp changes only.
  const age = useMemo(
    () => (lastDocumentedAt ? formatAge(lastDocumentedAt, Date.now()) : "no reset yet"),
    [lastDocumentedAt],
  );

  return (
    <WidgetFrame>
      <div className="flex h-full flex-col justify-center gap-2">
        <div className="flex items-center justify-between gap-2">
          <span className="font-display text-xs font-semibold italic">Documentation Health</span>
          <span data-testid="health-band" className={cn("font-pixel text-[8px]", band.text, band.pulses && "animate-pulse")}>
            {band.label}
          </span>
        </div>
        <HealthBar count={count} fill={band.fill} className="h-2" />
        <div className="flex items-baseline justify-between">
          <span>
            <span data-testid="health-count" className={cn("font-display text-xl font-bold", band.text)}>
              {count}
            </span>
            <span className="ml-1 text-[10px] text-muted-foreground">/ {DOC_THRESHOLD}</span>
          </span>
          <span data-testid="health-age" className="font-mono text-[9px] text-muted-foreground">
            {age}
          </span>
        </div>
        <p className="font-mono text-[8px] text-muted-foreground/70">tool uses since last documentation pass</p>
      </div>
    </WidgetFrame>
  );
}
