import { useMemo, useState, type ReactNode } from "react";
import { motion } from "framer-motion";
import { DashboardHeader } from "@/components/dashboard/DashboardHeader";
import { DocumentationHealthCard } from "@/components/dashboard/DocumentationHealthCard";
import { EmberParticles } from "@/components/dashboard/EmberParticles";
import { FloatingWidgetsCard } from "@/components/dashboard/FloatingWidgetsCard";
import { MascotPanel } from "@/components/dashboard/MascotPanel";
import { SessionHubCard } from "@/components/dashboard/SessionHubCard";
import { StatusBar } from "@/components/dashboard/StatusBar";
import { dashboardMascotState, DOC_THRESHOLD, sessionHealth } from "@/lib/health";
import { useHookStatus, useTurnCount } from "@/lib/queries";
import { secondsSince } from "@/lib/use-elapsed-seconds";


interface EntranceProps {
  from: { x?: number; y?: number; rotateY?: number };
  delay: number;
  className?: string;
  children: ReactNode;
}

/** One part of the page springing into place from its own side. */
function Entrance({ from, delay, className, children }: EntranceProps) {
  return (
    <motion.div
      className={className}
      style={{ transformPerspective: 1200 }}
      initial={{ opacity: 0, ...from }}
      animate={{ opacity: 1, x: 0, y: 0, rotateY: 0 }}
      transition={{ type: "spring", stiffness: 60, damping: 14, delay }}
    >
      {children}
    </motion.div>
  );
}

/** The main window's home: live documentation health, the mascot, sessions and widgets. */
export function DashboardPage() {
  const [mountedAt] = useState(() => Date.now());
  // Only the clock's own text renders when a second passes, not the page.
  const [clock] = useState(() => secondsSince(mountedAt));
  const { data: hookStatus } = useHookStatus();
  const { data: turnCount } = useTurnCount();

  const count = turnCount?.count ?? 0;
  const lastDocumented = turnCount?.lastDocumentedAt ?? mountedAt;
  const health = useMemo(() => sessionHealth(count), [count]);
  const mascot = dashboardMascotState(count);

  return (
    <div className="relative flex h-svh flex-col overflow-hidden bg-background" data-testid="dashboard">
      <EmberParticles />
      <div
        aria-hidden
        className="pointer-events-none fixed inset-0 z-50"
        style={{ background: "radial-gradient(ellipse 80% 70% at center, transparent 40%, hsl(24 18% 4% / 0.55) 100%)" }}
      />

      <Entrance from={{ y: -40 }} delay={0.1} className="relative">
        <DashboardHeader projectName={hookStatus?.activeProject ?? ""} clock={clock} status={health.status} />
      </Entrance>

      <div className="relative flex min-h-0 flex-1 gap-3 p-3">
        {/* The columns have their full widths from a page area of about 830 px; in a narrower
            window (the 900 px main window with the sidebar expanded) the side columns give way
            down to a minimum so that the session hub stays usable. */}
        <Entrance from={{ x: -60, rotateY: 12 }} delay={0.3} className="w-[220px] min-w-[190px] shrink">
          <div className="brass-panel flex h-full flex-col gap-3 rounded-lg p-3">
            <div className="flex flex-1 items-center justify-center pt-6">
              <MascotPanel state={mascot.state} caption={mascot.caption} size="lg" turnCount={count} />
            </div>
            <DocumentationHealthCard count={count} threshold={DOC_THRESHOLD} lastDocumented={lastDocumented} />
          </div>
        </Entrance>
        <Entrance from={{ y: -40 }} delay={0.4} className="min-w-[200px] flex-1 [container-type:inline-size]">
          <SessionHubCard />
        </Entrance>
        <Entrance from={{ x: 60, rotateY: -12 }} delay={0.5} className="w-[340px] min-w-[200px] shrink-[3]">
          <FloatingWidgetsCard />
        </Entrance>
      </div>

      <Entrance from={{ y: 30 }} delay={0.7} className="relative">
        <StatusBar health={health} clock={clock} />
      </Entrance>
    </div>
  );
}
