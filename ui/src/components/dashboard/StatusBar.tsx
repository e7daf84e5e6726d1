import { motion } from "framer-motion";
import { STATUS_COLOURS, type SessionHealth } from "@/lib/health";
import type { SecondsClock } from "@/lib/use-elapsed-seconds";
import { cn } from "@/lib/utils";
import { SessionClock } from "./SessionClock";

/** The bottom line: the health message, the session clock and the threshold. */
export function StatusBar({ health, clock }: { health: SessionHealth; clock: SecondsClock }) {
  return (
    <motion.footer
      initial={{ opacity: 0, y: 10 }}
      animate={{ opacity: 1, y: 0 }}
      className="flex items-center justify-between gap-4 border-t bg-card/30 px-4 py-1.5 font-mono text-xs"
      data-testid="status-bar"
    >
      <span className={cn("truncate", STATUS_COLOURS[health.status].text)}>● {health.message}</span>
      <span className="flex shrink-0 items-center gap-4 text-muted-foreground">
        <span>
          Session: <SessionClock clock={clock} />
        </span>
        <span>
          Threshold: {health.toolUsesSinceDoc}/{health.docThreshold}
        </span>
        <span className="font-pixel text-[8px]">v0.1.0-alpha</span>
      </span>
    </motion.footer>
  );
}
