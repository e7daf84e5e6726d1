import { useRef, useState } from "react";
import { motion } from "framer-motion";
import { FileText, RefreshCw, RotateCcw, type LucideIcon } from "lucide-react";
import { useQueryClient, type QueryClient } from "@tanstack/react-query";
import { resetTurnCount } from "@/lib/commands";
import { queryKeys } from "@/lib/queries";
import { cn } from "@/lib/utils";
import { WidgetFrame } from "./WidgetFrame";

type ActionId = "document" | "reset" | "refresh";

interface QuickAction {
  id: ActionId;
  label: string;
  icon: LucideIcon;
  run: (client: QueryClient) => Promise<void>;
}

const resetAndRecount = async (client: QueryClient) => {
  await resetTurnCount();
  await client.invalidateQueries({ queryKey: queryKeys.turnCount });
};

const ACTIONS: QuickAction[] = [
  { id: "document", label: "Document Now", icon: FileText, run: resetAndRecount },
  { id: "reset", label: "Reset Count", icon: RotateCcw, run: resetAndRecount },
  {
    id: "refresh",
    label: "Refresh",
    icon: RefreshCw,
    run: (client) => client.invalidateQueries({ queryKey: queryKeys.hookStatus }),
  },
];

/** Three buttons for the turn counter and the hook status; each runs once at a time. */
export function QuickActionsWidget() {
  const client = useQueryClient();
  const [running, setRunning] = useState<ReadonlySet<ActionId>>(new Set());
  // Guards against a second press that arrives before the disabled state has rendered.
  const busy = useRef(new Set<ActionId>());

  const press = async (action: QuickAction) => {
    if (busy.current.has(action.id)) return;
    busy.current.add(action.id);
    setRunning(new Set(busy.current));
    try {
      await action.run(client);
    } catch {
      // A failed action reports nothing; its button simply becomes available again.
    } finally {
      busy.current.delete(action.id);
      setRunning(new Set(busy.current));
    }
  };

  return (
    <WidgetFrame>
      <div className="flex flex-col gap-1">
        {ACTIONS.map((action) => {
          const isRunning = running.has(action.id);
          const Icon = action.icon;
          return (
            <motion.button
              key={action.id}
              type="button"
              disabled={isRunning}
              aria-busy={isRunning}
              whileTap={{ scale: 0.97 }}
              onClick={() => void press(action)}
              className={cn(
                "flex items-center gap-2 rounded-md border px-2 py-1 text-left font-mono text-[10px] transition-colors hover:border-accent/40 hover:bg-accent/10",
                isRunning ? "border-accent/40 bg-accent/10 shadow-[0_0_12px_hsl(var(--accent)/0.2)]" : "border-border bg-background/40",
              )}
            >
              <motion.span
                className={cn("flex", isRunning && "text-accent")}
                animate={isRunning ? { rotate: [0, -15, 15, 0], scale: [1, 1.1, 1] } : { rotate: 0, scale: 1 }}
                transition={{ duration: 0.4 }}
              >
                <Icon className="h-3 w-3" aria-hidden />
              </motion.span>
              {action.label}
            </motion.button>
          );
        })}
      </div>
    </WidgetFrame>
  );
}
