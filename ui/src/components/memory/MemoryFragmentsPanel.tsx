import { AnimatePresence, motion } from "framer-motion";
import { ChevronRight, FileText, FolderOpen, Hash } from "lucide-react";
import { ScrollArea } from "@/components/ui/scroll-area";
import { formatCount } from "@/lib/format";
import { daysSince, fragmentName, groupFragments, PRIORITY_BADGES, STALE_AFTER_DAYS, useActiveProjectDir } from "@/lib/memory";
import { useFragmentContent } from "@/lib/queries";
import type { MemoryFragment } from "@/lib/types";
import { cn } from "@/lib/utils";

function FragmentButton({ fragment, selected, onSelect }: { fragment: MemoryFragment; selected: boolean; onSelect: () => void }) {
  const badge = PRIORITY_BADGES[fragment.priority];
  const age = daysSince(fragment.lastModified, Date.now());
  return (
    <button
      type="button"
      onClick={onSelect}
      aria-pressed={selected}
      data-testid="fragment-button"
      className={cn(
        "flex w-full items-center gap-2 rounded-md border px-2 py-1.5 text-left transition-all",
        selected
          ? "border-accent/30 bg-accent/10 shadow-[0_0_12px_hsl(var(--accent)/0.2)]"
          : "border-transparent hover:-translate-y-px hover:border-accent/20 hover:bg-muted/60 hover:shadow-[0_0_10px_hsl(var(--accent)/0.12)]",
      )}
    >
      <FileText className={cn("h-4 w-4 shrink-0", selected ? "text-accent" : "text-muted-foreground")} aria-hidden />
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm">{fragmentName(fragment.path)}</span>
        <span className="flex items-center gap-2 text-[10px] text-muted-foreground">
          <span className={cn("rounded border px-1 py-0.5 font-pixel text-[8px]", badge.className)}>{badge.label}</span>
          <span className="font-mono">{fragment.sizeTokens}tk</span>
          {age !== null && age > STALE_AFTER_DAYS && <span className="font-mono text-accent/70">{age}d stale</span>}
        </span>
      </span>
      <ChevronRight className={cn("h-4 w-4 shrink-0", selected ? "text-accent" : "text-muted-foreground/50")} aria-hidden />
    </button>
  );
}

function Preview({ projectDir, fragment }: { projectDir: string; fragment: MemoryFragment }) {
  const { data, isPending, isError } = useFragmentContent(projectDir, fragment.path);
  const text = isError ? "No preview available." : isPending ? "Loading..." : data;
  return (
    <div className="space-y-3">
      <p className="break-all font-mono text-sm text-accent">{fragment.path}</p>
      {fragment.tags.length > 0 && (
        <ul className="flex flex-wrap gap-1.5" aria-label="Tags">
          {fragment.tags.map((tag) => (
            <li key={tag} className="flex items-center gap-0.5 rounded border border-border bg-muted px-1.5 py-0.5 text-[10px] text-muted-foreground">
              <Hash className="h-2.5 w-2.5" aria-hidden />
              {tag}
            </li>
          ))}
        </ul>
      )}
      <pre data-testid="fragment-preview" className="whitespace-pre-wrap break-words font-mono text-xs leading-relaxed text-foreground/90">
        {text}
      </pre>
    </div>
  );
}

/**
 * The active project's fragments by folder on the left, the chosen one's raw text on the right.
 * The chosen path belongs to the caller, so it can outlive the panel; a path the list does not
 * hold shows the prompt.
 */
export function MemoryFragmentsPanel({
  fragments,
  selectedPath,
  onSelect,
}: {
  fragments: MemoryFragment[];
  selectedPath: string | null;
  onSelect: (path: string) => void;
}) {
  const projectDir = useActiveProjectDir();
  const selected = fragments.find((fragment) => fragment.path === selectedPath) ?? null;
  const totalTokens = fragments.reduce((sum, fragment) => sum + fragment.sizeTokens, 0);

  return (
    <section className="brass-panel flex min-h-0 flex-1 flex-col rounded-lg" aria-labelledby="memory-fragments-title">
      <div className="space-y-1 px-4 pt-3">
        <div className="flex items-center gap-2">
          <span className="text-muted-foreground/60" aria-hidden>
            📜
          </span>
          <h2 id="memory-fragments-title" className="font-display text-base italic">
            Memory Fragments
          </h2>
          <div className="h-px flex-1 bg-border" aria-hidden />
        </div>
        <p className="pb-2 text-xs text-muted-foreground" data-testid="fragments-summary">
          {fragments.length} fragments · {formatCount(totalTokens)} tokens
        </p>
      </div>

      <div className="flex min-h-0 flex-1 border-t">
        <ScrollArea className="min-h-0 w-1/2 border-r">
          <div className="space-y-3 p-3">
            {groupFragments(fragments).map((group) => (
              <div key={group.name} role="group" aria-label={group.name}>
                <p className="mb-1 flex items-center gap-1.5 font-mono text-[10px] uppercase tracking-widest text-muted-foreground">
                  <FolderOpen className="h-3 w-3 shrink-0" aria-hidden />
                  {/* A long folder name wraps, anywhere if it has to, beside an icon of full size. */}
                  <span className="min-w-0 [overflow-wrap:anywhere]">{group.name}/</span>
                </p>
                <div className="space-y-1">
                  {group.fragments.map((fragment) => (
                    <FragmentButton
                      key={fragment.path}
                      fragment={fragment}
                      selected={fragment.path === selected?.path}
                      onSelect={() => onSelect(fragment.path)}
                    />
                  ))}
                </div>
              </div>
            ))}
          </div>
        </ScrollArea>

        <ScrollArea className="min-h-0 w-1/2">
          <div className="h-full p-4">
            <AnimatePresence mode="wait" initial={false}>
              {selected ? (
                <motion.div
                  key={selected.path}
                  initial={{ opacity: 0 }}
                  animate={{ opacity: 1 }}
                  exit={{ opacity: 0 }}
                  transition={{ duration: 0.15 }}
                >
                  <Preview projectDir={projectDir} fragment={selected} />
                </motion.div>
              ) : (
                <motion.div
                  key="prompt"
                  initial={{ opacity: 0 }}
                  animate={{ opacity: 0.4 }}
                  exit={{ opacity: 0 }}
                  className="flex h-full min-h-40 flex-col items-center justify-center gap-2 text-center text-sm"
                >
                  <span className="text-3xl" aria-hidden>
                    📜
                  </span>
                  Select a fragment to preview
                </motion.div>
              )}
            </AnimatePresence>
          </div>
        </ScrollArea>
      </div>
    </section>
  );
}
