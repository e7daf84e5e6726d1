import { useCallback, useEffect, useRef, useState, type CSSProperties, type ReactNode } from "react";
import { Tooltip, TooltipContent, TooltipTrigger } from "@/components/ui/tooltip";
import { fetchProjects, importSession, scaffoldProject, scanClaudeSessions, selectProject } from "@/lib/commands";
import { projectFromWorkingDir, sessionCountText, slugifyProjectId } from "@/lib/project-id";
import { useProjectsChanged } from "@/lib/subscriptions";
import type { ClaudeSessionInfo, ProjectEntry } from "@/lib/types";
import { cn } from "@/lib/utils";
import { dragCurrentWindow } from "@/lib/window-actions";

/** The id `select_project` takes as "the user wants no project". */
export const DECLINE_ID = "__decline__";
const LOAD_TIMEOUT_MS = 5000;
const LOAD_TIMEOUT_MESSAGE = "Timed out loading projects (5s). Check if ~/.claude/projects.json exists.";

type Panel = "closed" | "create" | "import";

interface CreateFields {
  name: string;
  id: string;
  description: string;
  directory: string;
}

interface ImportFields {
  name: string;
  id: string;
  description: string;
}

const EMPTY_CREATE: CreateFields = { name: "", id: "", description: "", directory: "" };
const EMPTY_IMPORT: ImportFields = { name: "", id: "", description: "" };

/** A failure as the user reads it: a native error text as it came, a page error as "Kind: message". */
const failureText = (error: unknown) => String(error);

/** The registry's projects, or a rejection after five seconds without an answer. */
function loadProjectsWithTimeout(): Promise<ProjectEntry[]> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new Error(LOAD_TIMEOUT_MESSAGE)), LOAD_TIMEOUT_MS);
  });
  return Promise.race([fetchProjects().then((registry) => registry?.projects ?? []), timeout]).finally(() =>
    clearTimeout(timer),
  );
}

function TextInput({
  value,
  onChange,
  placeholder,
  tint,
  autoFocus,
}: {
  value: string;
  onChange: (value: string) => void;
  placeholder: string;
  tint: "accent" | "blue";
  autoFocus?: boolean;
}) {
  return (
    <input
      type="text"
      value={value}
      placeholder={placeholder}
      aria-label={placeholder}
      autoFocus={autoFocus}
      onChange={(event) => onChange(event.target.value)}
      className={cn(
        "w-full select-text rounded border bg-background px-2 py-1.5 font-mono text-xs text-foreground outline-none placeholder:text-muted-foreground/50",
        tint === "accent" ? "border-accent/20 focus:border-accent/60" : "border-blue-500/20 focus:border-blue-500/60",
      )}
    />
  );
}

function ButtonRow({ children }: { children: ReactNode }) {
  return <div className="flex items-center gap-2">{children}</div>;
}

function SecondaryButton({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="px-3 py-1.5 font-mono text-xs text-muted-foreground hover:text-foreground">
      {children}
    </button>
  );
}

/** The project-selector window: pick the active project, decline, or add a project. */
export function ProjectSelector() {
  const [projects, setProjects] = useState<ProjectEntry[]>([]);
  const [loading, setLoading] = useState(true);
  // Each failure is a new object, so that the box is brought into view even when the same text
  // is set again.
  const [error, setError] = useState<{ text: string } | null>(null);
  const fail = (text: string) => setError({ text });
  const errorBox = useRef<HTMLDivElement>(null);
  const [panel, setPanel] = useState<Panel>("closed");
  const [creating, setCreating] = useState(false);
  const [create, setCreate] = useState<CreateFields>(EMPTY_CREATE);
  const [scanning, setScanning] = useState(false);
  const [sessions, setSessions] = useState<ClaudeSessionInfo[]>([]);
  const [picked, setPicked] = useState<ClaudeSessionInfo | null>(null);
  const [imported, setImported] = useState<ImportFields>(EMPTY_IMPORT);
  const [importing, setImporting] = useState(false);
  const scanRunning = useRef(false);

  // Several loads may overlap; each one writes what it got when it settles.
  const load = useCallback(async () => {
    setLoading(true);
    setError(null);
    try {
      setProjects(await loadProjectsWithTimeout());
    } catch (failure) {
      setError({ text: failureText(failure) });
      setProjects([]);
    } finally {
      setLoading(false);
    }
  }, []);

  useEffect(() => {
    void load();
  }, [load]);
  // The buttons that set it may be far below the box, with the box scrolled out of view.
  useEffect(() => {
    if (error !== null) errorBox.current?.scrollIntoView?.({ block: "nearest" });
  }, [error]);
  useProjectsChanged(() => void load());

  const choose = async (id: string) => {
    try {
      // On success the native side records the answer and closes this window.
      await selectProject(id);
    } catch (failure) {
      fail(failureText(failure));
    }
  };

  const scan = async () => {
    scanRunning.current = true;
    setScanning(true);
    try {
      setSessions(await scanClaudeSessions());
    } catch (failure) {
      fail(failureText(failure));
    } finally {
      scanRunning.current = false;
      setScanning(false);
    }
  };

  const openImportTab = () => {
    setPanel("import");
    setError(null);
    if (sessions.length === 0 && !scanRunning.current) void scan();
  };

  const submitCreate = async () => {
    const fields = {
      name: create.name.trim(),
      id: create.id.trim(),
      directory: create.directory.trim(),
      description: create.description.trim(),
    };
    if (!fields.name || !fields.id || !fields.directory) {
      fail("Name, ID, and directory are required.");
      return;
    }
    setCreating(true);
    setError(null);
    try {
      await scaffoldProject(fields.name, fields.id, fields.directory, fields.description);
      setPanel("closed");
      setCreate(EMPTY_CREATE);
      void load();
    } catch (failure) {
      fail(failureText(failure));
    } finally {
      setCreating(false);
    }
  };

  const pickSession = (session: ClaudeSessionInfo) => {
    setPicked(session);
    setImported({
      ...projectFromWorkingDir(session.workingDir),
      description: `Imported from ${session.workingDir} (${sessionCountText(session.sessionCount)})`,
    });
  };

  const submitImport = async () => {
    const name = imported.name.trim();
    const id = imported.id.trim();
    if (!picked || !name || !id) {
      fail("Select a session and provide a name.");
      return;
    }
    setImporting(true);
    setError(null);
    try {
      await importSession(picked.workingDir, name, id, imported.description.trim());
      setPanel("closed");
      setPicked(null);
      setImported(EMPTY_IMPORT);
      setSessions([]);
      void load();
    } catch (failure) {
      fail(failureText(failure));
    } finally {
      setImporting(false);
    }
  };

  const cancel = () => {
    setPanel("closed");
    setError(null);
    setSessions([]);
    setPicked(null);
  };

  const tab = (which: "create" | "import", label: string, onClick: () => void) => {
    const current = panel === which;
    const tint = which === "create" ? "accent" : "blue";
    return (
      <button
        type="button"
        aria-pressed={current}
        onClick={onClick}
        className={cn(
          "flex-1 rounded px-2 py-1 font-mono text-[10px] transition-colors",
          current
            ? cn("text-foreground", tint === "accent" ? "bg-accent/30" : "bg-blue-500/30")
            : cn("bg-background text-muted-foreground", tint === "accent" ? "hover:bg-accent/10" : "hover:bg-blue-500/10"),
        )}
      >
        {label}
      </button>
    );
  };

  return (
    <div className="flex h-screen min-h-screen select-none flex-col bg-background text-foreground">
      <div
        data-drag-region
        onMouseDown={(event) => dragCurrentWindow(event).catch(() => {})}
        className="flex h-8 shrink-0 cursor-move items-center justify-center font-mono text-[10px] uppercase tracking-widest text-muted-foreground"
        style={{ WebkitAppRegion: "drag" } as CSSProperties}
      >
        TavrickBRAMM — Project Selector
      </div>

      <div className="min-h-0 flex-1 overflow-y-auto px-4 pb-3">
        {loading && (
          <div className="flex h-full items-center justify-center py-10 font-mono text-sm text-muted-foreground animate-pulse">
            Loading projects...
          </div>
        )}
        {error !== null && (
          <div
            ref={errorBox}
            role="alert"
            className="mb-3 break-words rounded-lg border border-destructive/40 bg-destructive/10 p-3 font-mono text-xs text-destructive"
          >
            {error.text}
          </div>
        )}
        {!loading && (
          <div className="flex flex-col gap-2">
            {/* Ids may repeat in the registry: the position keeps every card apart. */}
            {projects.map((project, position) => (
              <button
                key={`${project.id}-${position}`}
                type="button"
                onClick={() => void choose(project.id)}
                className="w-full rounded-lg border border-accent/20 bg-card p-3 text-left transition-colors duration-150 hover:border-accent/50 hover:bg-accent/10"
              >
                {/* Name and folder wrap rather than being cut: the card is the only place they show.
                    The pill stays level with the name's first line and never gives up its width. */}
                <div className="flex items-start justify-between gap-2">
                  <span className="min-w-0 text-sm font-semibold text-foreground [overflow-wrap:anywhere]">{project.name}</span>
                  <span className="flex shrink-0 items-center gap-1 rounded-full bg-green-900/30 px-2 py-0.5 font-mono text-[10px] text-green-400">
                    <span className="h-1.5 w-1.5 rounded-full bg-green-400" aria-hidden />
                    online
                  </span>
                </div>
                <p className="break-words text-xs leading-snug text-muted-foreground">{project.description}</p>
                <p className="mt-1 font-mono text-[10px] text-muted-foreground/60 [overflow-wrap:anywhere]">{project.directory}</p>
              </button>
            ))}

            {panel === "closed" ? (
              <button
                type="button"
                onClick={() => setPanel("create")}
                className="flex w-full items-center gap-3 rounded-lg border-2 border-dashed border-muted-foreground/30 p-3 text-left transition-colors hover:border-accent/50 hover:bg-accent/5"
              >
                <span className="text-2xl text-muted-foreground/50" aria-hidden>
                  +
                </span>
                <span>
                  <span className="block text-sm text-muted-foreground">Add Project</span>
                  <span className="block text-[10px] text-muted-foreground/60">
                    Create a new project or import an existing Claude Code session
                  </span>
                </span>
              </button>
            ) : (
              <div
                data-testid="add-panel"
                className={cn(
                  "flex flex-col gap-2 rounded-lg border bg-card p-3",
                  panel === "create" ? "border-accent/40" : "border-blue-500/40",
                )}
              >
                <div className="flex gap-2">
                  {tab("create", "Create New", () => setPanel("create"))}
                  {tab("import", "Import Existing", openImportTab)}
                </div>

                {panel === "create" ? (
                  <>
                    <h2 className="text-xs font-semibold">New Project</h2>
                    <TextInput
                      tint="accent"
                      autoFocus
                      placeholder="Project name"
                      value={create.name}
                      onChange={(name) => setCreate((f) => ({ ...f, name, id: slugifyProjectId(name) }))}
                    />
                    <TextInput
                      tint="accent"
                      placeholder="project-id (auto-generated)"
                      value={create.id}
                      onChange={(id) => setCreate((f) => ({ ...f, id }))}
                    />
                    <TextInput
                      tint="accent"
                      placeholder="Short description"
                      value={create.description}
                      onChange={(description) => setCreate((f) => ({ ...f, description }))}
                    />
                    <TextInput
                      tint="accent"
                      placeholder="Directory path (e.g. ~/Projects/my-app)"
                      value={create.directory}
                      onChange={(directory) => setCreate((f) => ({ ...f, directory }))}
                    />
                    <ButtonRow>
                      <button
                        type="button"
                        disabled={creating}
                        onClick={() => void submitCreate()}
                        className="flex-1 rounded bg-accent/20 px-3 py-1.5 font-mono text-xs hover:bg-accent/30 disabled:opacity-50"
                      >
                        {creating ? "Scaffolding..." : "Create"}
                      </button>
                      <SecondaryButton onClick={cancel}>Cancel</SecondaryButton>
                    </ButtonRow>
                  </>
                ) : (
                  <>
                    <h2 className="text-xs font-semibold">Import Session</h2>
                    {scanning ? (
                      <p className="font-mono text-xs text-muted-foreground animate-pulse">Scanning sessions...</p>
                    ) : sessions.length === 0 ? (
                      <p className="font-mono text-xs text-muted-foreground">No Claude Code sessions found.</p>
                    ) : picked === null ? (
                      <div className="flex max-h-40 flex-col gap-1 overflow-y-auto" data-testid="session-list">
                        {sessions.map((session) => (
                          <button
                            key={session.directoryHash}
                            type="button"
                            onClick={() => pickSession(session)}
                            className="w-full rounded border border-blue-500/20 bg-background p-2 text-left hover:border-blue-500/40 hover:bg-blue-500/10"
                          >
                            <span className="block truncate font-mono text-xs">{session.workingDir}</span>
                            <span className="block font-mono text-[10px] text-muted-foreground/60">
                              {sessionCountText(session.sessionCount)} — last modified {session.lastModified}
                            </span>
                          </button>
                        ))}
                      </div>
                    ) : (
                      <>
                        <div className="rounded border border-blue-500/20 bg-blue-500/5 p-2" data-testid="picked-session">
                          <p className="truncate text-xs">{picked.workingDir}</p>
                          <p className="text-[10px] text-muted-foreground">{sessionCountText(picked.sessionCount)}</p>
                        </div>
                        <TextInput
                          tint="blue"
                          autoFocus
                          placeholder="Project name"
                          value={imported.name}
                          onChange={(name) => setImported((f) => ({ ...f, name, id: slugifyProjectId(name) }))}
                        />
                        <TextInput
                          tint="blue"
                          placeholder="project-id (auto-generated)"
                          value={imported.id}
                          onChange={(id) => setImported((f) => ({ ...f, id }))}
                        />
                        <TextInput
                          tint="blue"
                          placeholder="Short description"
                          value={imported.description}
                          onChange={(description) => setImported((f) => ({ ...f, description }))}
                        />
                      </>
                    )}
                    <ButtonRow>
                      {picked !== null ? (
                        <>
                          <button
                            type="button"
                            disabled={importing}
                            onClick={() => void submitImport()}
                            className="flex-1 rounded bg-blue-500/20 px-3 py-1.5 font-mono text-xs hover:bg-blue-500/30 disabled:opacity-50"
                          >
                            {importing ? "Importing..." : "Import"}
                          </button>
                          <SecondaryButton onClick={() => setPicked(null)}>Back</SecondaryButton>
                        </>
                      ) : (
                        <SecondaryButton onClick={cancel}>Cancel</SecondaryButton>
                      )}
                    </ButtonRow>
                  </>
                )}
              </div>
            )}
          </div>
        )}
      </div>

      <div className="flex shrink-0 items-center justify-between px-4 pb-3">
        <button
          type="button"
          onClick={() => void choose(DECLINE_ID)}
          className="font-mono text-xs text-muted-foreground hover:text-foreground"
        >
          Decline
        </button>
        <Tooltip>
          <TooltipTrigger asChild>
            <span className="text-lg" role="img" aria-label="Bramm">
              🦊
            </span>
          </TooltipTrigger>
          <TooltipContent className="px-2 py-1 text-xs">Bramm</TooltipContent>
        </Tooltip>
      </div>
    </div>
  );
}
