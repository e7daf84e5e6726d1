import { useHookStatus } from "@/lib/queries";
import { cn } from "@/lib/utils";
import { WidgetFrame } from "./WidgetFrame";

const WIDGET_INTERVAL = 60_000;

function Content() {
  const { data, isPending, isError } = useHookStatus(WIDGET_INTERVAL);
  if (isPending) return <p className="font-mono text-[9px] text-muted-foreground">Loading hook status...</p>;
  if (isError) return <p className="text-[9px] text-destructive">Could not read hook status (settings.local.json unreadable)</p>;
  if (data.hooks.length === 0) {
    return (
      <div>
        <p className="text-[9px] text-muted-foreground">No hooks configured yet.</p>
        <p className="text-[8px] text-muted-foreground/70">Run install.sh to wire the TavrickBRAMM hooks.</p>
      </div>
    );
  }
  return (
    <ul className="flex flex-wrap gap-2">
      {data.hooks.map((hook, i) => (
        <li key={`${hook.event}-${hook.name}-${i}`} className="flex items-center gap-1" data-status={hook.status}>
          <span
            className={cn("h-2 w-2 shrink-0 rounded-full", hook.status === "success" ? "bg-success" : "bg-muted-foreground")}
            aria-hidden
          />
          <span className="max-w-[50px] truncate font-mono text-[8px] text-muted-foreground">{hook.event}</span>
        </li>
      ))}
    </ul>
  );
}

/** One dot per configured hook: green once it has run, grey while idle. */
export function HookStatusWidget() {
  return (
    <WidgetFrame>
      <Content />
    </WidgetFrame>
  );
}
