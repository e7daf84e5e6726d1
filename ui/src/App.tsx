import { QueryClientProvider, type QueryClient } from "@tanstack/react-query";
import { HashRouter, Route, Routes } from "react-router-dom";
import { MainApp } from "@/components/MainApp";
import { Toaster } from "@/components/ui/sonner";
import { TooltipProvider } from "@/components/ui/tooltip";
import { createQueryClient } from "@/lib/queries";
import { NotBuiltPage } from "@/pages/NotBuiltPage";

/** This page's query cache: one per window, living as long as the page. */
const queryClient = createQueryClient();

/** The page's root: providers, then one route per kind of window. */
export function App({ client = queryClient }: { client?: QueryClient }) {
  return (
    <QueryClientProvider client={client}>
      <TooltipProvider>
        <Toaster />
        <HashRouter future={{ v7_startTransition: true, v7_relativeSplatPath: true }}>
          <Routes>
            <Route path="/widget/turn-count" element={<NotBuiltPage name="Turn Count" />} />
            <Route path="/widget/hook-status" element={<NotBuiltPage name="Hook Status" />} />
            <Route path="/widget/quick-actions" element={<NotBuiltPage name="Quick Actions" />} />
            <Route path="/widget/bramm" element={<NotBuiltPage name="Bramm" />} />
            <Route path="/selector" element={<NotBuiltPage name="Project Selector" />} />
            <Route path="/*" element={<MainApp />} />
          </Routes>
        </HashRouter>
      </TooltipProvider>
    </QueryClientProvider>
  );
}
