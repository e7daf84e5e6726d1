import { motion } from "framer-motion";
import { Mascot } from "@/components/mascot/Mascot";
import type { DashboardMascotState } from "@/lib/health";

const SIZES = { sm: 80, md: 120, lg: 160 } as const;

interface MascotPanelProps {
  state: DashboardMascotState;
  caption: string;
  size: keyof typeof SIZES;
  turnCount: number;
}

/** The mascot with the caption of its state beneath it. */
export function MascotPanel({ state, caption, size, turnCount }: MascotPanelProps) {
  return (
    <div className="flex flex-col items-center gap-2">
      <Mascot size={SIZES[size]} intensity={turnCount} />
      <motion.p
        key={state}
        data-testid="mascot-caption"
        data-state={state}
        initial={{ opacity: 0, y: 5 }}
        animate={{ opacity: 1, y: 0 }}
        // Joined without class merging: the merger would take the text glow for a colour and
        // drop the destructive colour.
        className={`text-center font-pixel text-[8px] leading-relaxed ${
          state === "critical" ? "text-destructive text-glow-accent" : "text-muted-foreground"
        }`}
      >
        {caption}
      </motion.p>
    </div>
  );
}
