import { useEffect, useState } from "react";
import { AnimatePresence } from "framer-motion";
import { Route, Routes } from "react-router-dom";
import { AppSidebar } from "@/components/AppSidebar";
import { BootSplash } from "@/components/BootSplash";
import { SetupWizard } from "@/components/SetupWizard";
import { SidebarProvider } from "@/components/ui/sidebar";
import { isRetentionConfigured } from "@/lib/commands";
import { DashboardPage } from "@/pages/DashboardPage";
import { MemoryPage } from "@/pages/MemoryPage";
import { NotFoundPage } from "@/pages/NotFoundPage";
import { SettingsPage } from "@/pages/SettingsPage";
import { WorkshopLedgerPage } from "@/pages/WorkshopLedgerPage";

type Decision = "unknown" | "wizard" | "frame";

/** The main window: the first-run wizard when retention was never set, else the frame. */
export function MainApp() {
  const [decision, setDecision] = useState<Decision>("unknown");
  const [bootDone, setBootDone] = useState(false);

  useEffect(() => {
    let mounted = true;
    isRetentionConfigured().then(
      (configured) => mounted && setDecision(configured ? "frame" : "wizard"),
      () => mounted && setDecision("frame"),
    );
    return () => {
      mounted = false;
    };
  }, []);

  if (decision === "unknown") return null;
  if (decision === "wizard") return <SetupWizard onComplete={() => setDecision("frame")} />;

  return (
    <>
      <SidebarProvider>
        <AppSidebar />
        <main className="flex min-h-svh min-w-0 flex-1 flex-col">
          <Routes>
            <Route path="/" element={<DashboardPage />} />
            <Route path="/ledger" element={<WorkshopLedgerPage />} />
            <Route path="/memory" element={<MemoryPage />} />
            <Route path="/settings" element={<SettingsPage />} />
            <Route path="*" element={<NotFoundPage />} />
          </Routes>
        </main>
      </SidebarProvider>
      <AnimatePresence>{!bootDone && <BootSplash key="boot" onComplete={() => setBootDone(true)} />}</AnimatePresence>
    </>
  );
}
