import { useMemo, useState } from "react";
import { AnimatePresence, motion } from "framer-motion";
import { Circle, FileText, Filter, Play, ScrollText, TriangleAlert, Zap, type LucideIcon } from "lucide-react";
import { SessionTrendChart } from "@/components/ledger/SessionTrendChart";
import { ScrollArea } from "@/components/ui/scroll-area";
import { ToggleGroup, ToggleGroupItem } from "@/components/ui/toggle-group";
import { ACTIVITY_TYPES, filterEntries, readLedgerEntry, type LedgerEntry } from "@/lib/ledger";
import { useActivityLog, useSessionTrend } from "@/lib/queries";
import type { ActivityType } from "@/lib/types";
import { cn } from "@/lib/utils";

interface TypeLook {
  label: string;
  icon: LucideIcon;
  text: string;
  box: string;
}

const TYPE_LOOKS: Record<ActivityType, TypeLook> = {
  hook: { label: "Hooks", icon: Zap, text: "text-accent", box: "border-accent/40 bg-accent/10" },
  doc: { label: "Docs", icon: FileText, text: "text-success", box: "border-success/40 bg-success/10" },
  system: { label: "System", icon: Play, text: "text-primary", box: "border-primary/40 bg-primary/10" },
  warning: { label: "Warnings", icon: TriangleAlert, text: "text-destructive", box: "border-destructive/40 bg-destructive/10" },
};

/** How an entry of a type the ledger does not know is drawn. */
const UNKNOWN_LOOK: TypeLook = { label: "", icon: Circle, text: "text-muted-foreground", box: "border-border bg-muted" };

function LedgerRow({
  entry,
  index,
  last,
  open,
  onHover,
}: {
  entry: LedgerEntry;
  index: number;
  last: boolean;
  open: boolean;
  onHover: (open: boolean) => void;
}) {
  const look = entry.type ? TYPE_LOOKS[entry.type] : UNKNOWN_LOOK;
  const Icon = look.icon;
  return (
    <motion.li
      layout
      initial={{ opacity: 0, x: -20 }}
      animate={{ opacity: 1, x: 0 }}
      exit={{ opacity: 0, x: 20, transition: { duration: 0.15 } }}
      transition={{ type: "spring", stiffness: 80, damping: 15, delay: index * 0.03 }}
      onMouseEnter={() => onHover(true)}
      onMouseLeave={() => onHover(false)}
      data-testid="ledger-row"
      data-type={entry.rawType}
      className="flex cursor-default gap-3"
    >
      <div className="flex flex-col items-center">
        <span className={cn("flex h-7 w-7 shrink-0 items-center justify-center rounded-md border", look.box, look.text, open && "glow-accent")}>
          <Icon className="h-3.5 w-3.5" aria-hidden />
        </span>
        {!last && <span className="w-px flex-1 bg-border" aria-hidden />}
      </div>
      <div
        className={cn(
          "mb-2 flex min-w-0 flex-1 items-start justify-between gap-3 rounded-md border border-transparent px-2 py-1 transition-all",
          open && "-translate-y-px border-accent/20 bg-accent/5 shadow-[0_0_12px_hsl(var(--accent)/0.15)]",
        )}
      >
        <div className="min-w-0 flex-1">
          {/* A title may be one long path: it wraps anywhere rather than push the timestamp
              away. An empty one still takes its line. */}
          <p className="min-h-5 break-words text-sm">{entry.title}</p>
          <AnimatePresence initial={false}>
            {open && (
              <motion.div
                initial={{ height: 0, opacity: 0 }}
                animate={{ height: "auto", opacity: 1 }}
                exit={{ height: 0, opacity: 0 }}
                transition={{ duration: 0.2 }}
                className="overflow-hidden"
                data-testid="ledger-detail"
              >
                <div className="mt-1 border-t border-border/50 pt-1 text-xs text-muted-foreground">
                  {entry.detail !== "" && <p>{entry.detail}</p>}
                  <p>
                    Type: <span className={look.text}>{entry.rawType}</span>
                  </p>
                </div>
              </motion.div>
            )}
          </AnimatePresence>
        </div>
        <span className="shrink-0 whitespace-nowrap font-mono text-[10px] text-muted-foreground">{entry.timestamp}</span>
      </div>
    </motion.li>
  );
}

/** The activity log of the hook scripts, filterable by type, under the session-trend chart. */
export function WorkshopLedgerPage() {
  const { data: log } = useActivityLog();
  const { data: trend } = useSessionTrend();
  const [selected, setSelected] = useState<ActivityType[]>([]);
  const [hovered, setHovered] = useState<string | null>(null);

  // Each entry keeps its place in the received list as part of its key, so duplicate ids stay
  // apart and rows keep their identity (and glide) when the filter changes.
  const entries = useMemo(
    () => (Array.isArray(log) ? log.map((value, position) => ({ ...readLedgerEntry(value), key: "" + position })) : []),
    [log],
  );
  const shown = useMemo(() => filterEntries(entries, new Set(selected)), [entries, selected]);
  const hasTrend = Array.isArray(trend) && trend.length > 0;

  return (
    <div className="flex h-svh flex-col gap-4 overflow-hidden p-6">
      <header className="flex items-baseline gap-3">
        <h1 className="flex items-center gap-2 font-display text-2xl font-bold">
          <ScrollText className="h-6 w-6 text-accent" aria-hidden />
          Workshop Ledger
        </h1>
        <span className="text-xs text-muted-foreground" data-testid="ledger-count">
          {shown.length} of {entries.length} entries
        </span>
      </header>

      {hasTrend ? (
        <SessionTrendChart />
      ) : (
        <section className="brass-panel rounded-lg p-4 text-sm text-muted-foreground">No session trend data yet</section>
      )}

      <div className="flex items-center gap-2">
        <Filter className="h-4 w-4 text-muted-foreground" aria-hidden />
        <ToggleGroup
          type="multiple"
          value={selected}
          onValueChange={(value) => setSelected(value as ActivityType[])}
          className="justify-start"
          aria-label="Filter entries by type"
        >
          {ACTIVITY_TYPES.map((type) => {
            const { label, icon: Icon } = TYPE_LOOKS[type];
            return (
              <ToggleGroupItem
                key={type}
                value={type}
                size="sm"
                className="h-8 border border-transparent text-xs text-muted-foreground data-[state=on]:border-accent/40 data-[state=on]:bg-accent/10 data-[state=on]:text-accent"
              >
                <Icon aria-hidden />
                {label}
              </ToggleGroupItem>
            );
          })}
        </ToggleGroup>
      </div>

      <ScrollArea className="min-h-0 flex-1">
        <ul className="pr-3">
          <AnimatePresence initial>
            {shown.map((entry, index) => {
              const key = `${entry.id}-${entry.key}`;
              return (
                <LedgerRow
                  key={key}
                  entry={entry}
                  index={index}
                  last={index === shown.length - 1}
                  open={hovered === key}
                  onHover={(open) => setHovered((current) => (open ? key : current === key ? null : current))}
                />
              );
            })}
          </AnimatePresence>
        </ul>
      </ScrollArea>
    </div>
  );
}
