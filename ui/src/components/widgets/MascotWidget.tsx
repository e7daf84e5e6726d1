import { motion } from "framer-motion";
import { Mascot } from "@/components/mascot/Mascot";
import { widgetMascotState } from "@/lib/health";
import { useTurnCount } from "@/lib/queries";
import { cn } from "@/lib/utils";
import { WidgetFrame } from "./WidgetFrame";

const WIDGET_INTERVAL = 30_000;

/** The mascot at 80 px, restless with the turn count, and a one-line caption. */
export function MascotWidget() {
  const { data } = useTurnCount(WIDGET_INTERVAL);
  const count = data?.count ?? 0;
  const { state, caption } = widgetMascotState(count);

  return (
    <WidgetFrame>
      <div className="flex h-full flex-col items-center justify-center gap-1">
        <Mascot size={80} intensity={count} />
        <motion.p
          key={state}
          data-testid="mascot-caption"
          data-state={state}
          initial={{ opacity: 0, y: 3 }}
          animate={{ opacity: 1, y: 0 }}
          className={cn(
            "text-center font-pixel text-[7px] leading-tight",
            state === "critical" ? "text-destructive" : "text-muted-foreground",
          )}
        >
          {caption}
        </motion.p>
      </div>
    </WidgetFrame>
  );
}
