import { useMemo } from "react";
import { Line, LineChart, ReferenceLine, ResponsiveContainer, XAxis, YAxis } from "recharts";
import { DOC_THRESHOLD } from "@/lib/health";
import { toChartPoints } from "@/lib/ledger";
import { useSessionTrend } from "@/lib/queries";

const TICK = { fontSize: 8, fill: "hsl(30 10% 48%)", fontFamily: "JetBrains Mono" };
const TURNS_COLOUR = "hsl(38 75% 52%)";
const THRESHOLD_COLOUR = "hsl(4 60% 48%)";

/** The turn count of recent sessions against the documentation threshold. */
export function SessionTrendChart() {
  const { data: trend } = useSessionTrend();
  const points = useMemo(() => toChartPoints(Array.isArray(trend) ? trend : []), [trend]);

  return (
    <section className="brass-panel rounded-lg p-3" aria-labelledby="session-trend-title" data-testid="session-trend">
      <h2 id="session-trend-title" className="mb-1 font-display text-sm font-semibold">
        <span className="text-muted-foreground/60" aria-hidden>
          ◈{" "}
        </span>
        Session Trend
      </h2>
      <div className="h-[100px] w-full">
        <ResponsiveContainer width="100%" height={100} initialDimension={{ width: 600, height: 100 }}>
          <LineChart data={points} margin={{ top: 4, right: 8, bottom: 0, left: -20 }}>
            <XAxis dataKey="time" tick={TICK} axisLine={{ stroke: "hsl(30 12% 20%)" }} tickLine={false} />
            <YAxis tick={TICK} axisLine={false} tickLine={false} />
            <ReferenceLine y={DOC_THRESHOLD} stroke={THRESHOLD_COLOUR} strokeDasharray="3 3" strokeOpacity={0.5} />
            <Line
              type="monotone"
              dataKey="turns"
              stroke={TURNS_COLOUR}
              strokeWidth={2}
              dot={{ r: 2, fill: TURNS_COLOUR, stroke: TURNS_COLOUR }}
              activeDot={false}
            />
          </LineChart>
        </ResponsiveContainer>
      </div>
      <p className="mt-1 flex items-center gap-4 font-mono text-[10px] text-muted-foreground">
        <span className="flex items-center gap-1">
          <span className="inline-block h-0.5 w-3 bg-accent" aria-hidden /> Turn count
        </span>
        <span className="flex items-center gap-1">
          <span className="inline-block w-3 border-t border-dashed border-destructive opacity-50" aria-hidden /> Documentation
          threshold
        </span>
      </p>
    </section>
  );
}
