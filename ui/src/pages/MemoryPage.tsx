import { useState } from "react";
import { Database } from "lucide-react";
import { MemoryFragmentsPanel } from "@/components/memory/MemoryFragmentsPanel";
import { useActiveProjectDir } from "@/lib/memory";
import { useMemoryFragments } from "@/lib/queries";

/** Browses the memory store of the active project, read only. */
export function MemoryPage() {
  const projectDir = useActiveProjectDir();
  const { data } = useMemoryFragments(projectDir);
  const fragments = projectDir !== "" && Array.isArray(data) ? data : [];
  const shown = fragments.length > 0;
  // Held here, not in the panel: the panel goes away while another project's list loads, and the
  // choice must outlive that so the same path is shown again from the new store.
  const [selectedPath, setSelectedPath] = useState<string | null>(null);

  return (
    <div className="flex h-svh flex-col gap-4 overflow-hidden p-6">
      <header className="flex items-baseline gap-3">
        <h1 className="flex items-center gap-2 font-display text-2xl font-bold">
          <Database className="h-6 w-6 text-accent" aria-hidden />
          Selective Memory
        </h1>
        {shown && <span className="text-xs text-muted-foreground">{fragments.length} fragments</span>}
      </header>

      {shown ? (
        <MemoryFragmentsPanel fragments={fragments} selectedPath={selectedPath} onSelect={setSelectedPath} />
      ) : (
        <div className="flex flex-1 flex-col items-center justify-center gap-2 text-center text-muted-foreground" data-testid="memory-empty">
          <span className="text-5xl opacity-30" aria-hidden>
            📜
          </span>
          {projectDir !== "" ? (
            <>
              <p className="text-sm">No memory fragments for the active project</p>
              <p className="text-xs">This project has no .vennok memory store yet.</p>
            </>
          ) : (
            <>
              <p className="text-sm">No active project selected</p>
              <p className="text-xs">Select a project to browse its .vennok selective-memory fragments.</p>
            </>
          )}
        </div>
      )}
    </div>
  );
}
