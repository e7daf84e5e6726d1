import { motion } from "framer-motion";
import { barPercent, THRESHOLD_PERCENT } from "@/lib/health";
import { cn } from "@/lib/utils";

/** The documentation-health bar: the band-coloured fill and the threshold marker. */
export function HealthBar({ count, fill, className }: { count: number; fill: string; className?: string }) {
  const percent = barPercent(count);
  return (
    <div
      role="meter"
      aria-label="Turns since documentation"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={percent}
      className={cn("relative overflow-hidden rounded-full border bg-muted", className)}
    >
      <motion.div
        data-testid="health-fill"
        className={cn("absolute inset-y-0 left-0 rounded-full", fill)}
        initial={{ width: "0%" }}
        animate={{ width: `${percent}%` }}
        transition={{ type: "spring", stiffness: 80, damping: 15 }}
      />
      <div className="absolute inset-y-0 w-[2px] bg-accent/60" style={{ left: `${THRESHOLD_PERCENT}%` }} aria-hidden />
    </div>
  );
}
