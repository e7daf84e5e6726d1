import type { MouseEvent, ReactNode } from "react";
import { GripHorizontal, X } from "lucide-react";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { hideCurrentWidget, startWidgetDrag } from "@/lib/window-actions";

/** The frame of every widget window: the whole panel moves the window; the X hides it. */
export function WidgetFrame({ children }: { children: ReactNode }) {
  const hide = (event: MouseEvent) => {
    event.preventDefault();
    event.stopPropagation();
    void hideCurrentWidget();
  };

  return (
    <div className="h-screen w-screen overflow-hidden bg-background">
      <div
        data-testid="widget-frame"
        onMouseDown={(event) => startWidgetDrag(event)}
        className="flex h-full w-full cursor-grab flex-col overflow-hidden rounded-lg border border-accent/30 bg-card/95 shadow-2xl backdrop-blur-[4px]"
      >
        <div className="flex items-center justify-between border-b border-border/30 px-2 py-1">
          <GripHorizontal data-testid="widget-grip" className="pointer-events-none h-3 w-3 text-muted-foreground/40" aria-hidden />
          <Tooltip>
            <TooltipTrigger asChild>
              <button
                type="button"
                aria-label="Hide widget"
                onClick={hide}
                className="flex items-center justify-center rounded p-0.5 text-muted-foreground transition-colors hover:bg-destructive/20 hover:text-destructive"
              >
                <X className="h-3.5 w-3.5" aria-hidden />
              </button>
            </TooltipTrigger>
            <TooltipContent className="px-2 py-1 text-xs">Hide widget</TooltipContent>
          </Tooltip>
        </div>
        <div className="min-h-0 flex-1 px-3 py-2">{children}</div>
      </div>
    </div>
  );
}
