import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { HashRouter, Route, Routes } from "react-router-dom";
import { MainApp } from "@/components/MainApp";
import { WindowErrorBoundary } from "@/components/WindowErrorBoundary";
import { Toaster } from "@/components/ui/sonner";
import { TooltipProvider } from "@/components/ui/tooltip";
import { HookStatusWidget } from "@/components/widgets/HookStatusWidget";
import { MascotWidget } from "@/components/widgets/MascotWidget";
import { QuickActionsWidget } from "@/components/widgets/QuickActionsWidget";
import { TurnCountWidget } from "@/components/widgets/TurnCountWidget";
import { createQueryClient } from "@/lib/queries";
import { ProjectSelector } from "@/pages/ProjectSelector";

/** This page's query cache: one per window, living as long as the page. */
const queryClient = createQueryClient();

/** The page's root: providers, then one route per kind of window. */
export function App({ client = queryClient }: { client?: QueryClient }) {
  return (
    <QueryClientProvider client={client}>
      <TooltipProvider>
        <Toaster />
        <HashRouter future={{ v7_startTransition: true, v7_relativeSplatPath: true }}>
          {/* Each window shows one of these routes, so this is one boundary per window. */}
          <WindowErrorBoundary>
            <Routes>
              <Route path="/widget/turn-count" element={<TurnCountWidget />} />
              <Route path="/widget/hook-status" element={<HookStatusWidget />} />
              <Route path="/widget/quick-actions" element={<QuickActionsWidget />} />
              <Route path="/widget/bramm" element={<MascotWidget />} />
              <Route path="/selector" element={<ProjectSelector />} />
              <Route path="/*" element={<MainApp />} />
            </Routes>
          </WindowErrorBoundary>
        </HashRouter>
      </TooltipProvider>
    </QueryClientProvider>
  );
}
