import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { TooltipProvider } from "@/components/ui/tooltip";
import { PROJECTS_CHANGED } from "@/lib/subscriptions";
import type { ClaudeSessionInfo, ProjectEntry } from "@/lib/types";
import { installFakeShell } from "@/test/fake-shell";
import { ProjectSelector } from "./ProjectSelector";

beforeAll(async () => {
  await Promise.all([import("@/shell/core"), import("@/shell/event")]);
});

afterEach(() => {
  vi.useRealTimers();
});

const project = (id: string, name: string): ProjectEntry => ({
  id,
  name,
  directory: `/home/dev/${id}`,
  claudeMd: `/home/dev/${id}/CLAUDE.md`,
  description: `${name} description`,
  progressFile: "",
  requireDocumentation: true,
  tags: [],
});

const session = (workingDir: string, sessionCount: number): ClaudeSessionInfo => ({
  directoryHash: workingDir.replace(/[:/\\]/g, "-"),
  workingDir,
  sessionCount,
  lastModified: "2026-03-30",
});

type Answer = (args: Record<string, unknown>) => unknown;

function nativeSide(options: { projects?: ProjectEntry[]; sessions?: ClaudeSessionInfo[]; answers?: Record<string, Answer> } = {}) {
  const registry = { projects: options.projects ?? [project("alpha", "Alpha"), project("beta", "Beta")] };
  return installFakeShell({
    get_projects: () => ({ ...registry, defaults: { newProjectBase: "/home/dev", templatePath: "" } }),
    select_project: ({ id }) => id,
    scan_claude_sessions: () => options.sessions ?? [session("C:\\Users\\dev\\my-app", 3), session("/home/dev/solo", 1)],
    scaffold_project: ({ id, name }) => {
      registry.projects = [...registry.projects, project(String(id), String(name))];
      return `scaffolded ${id}`;
    },
    import_session: ({ id, name }) => {
      registry.projects = [...registry.projects, project(String(id), String(name))];
      return `imported ${id}`;
    },
    ...options.answers,
  }, "project-selector");
}

function renderSelector() {
  return render(
    <TooltipProvider>
      <ProjectSelector />
    </TooltipProvider>,
  );
}

const card = (name: string) => screen.findByRole("button", { name: new RegExp(`^${name}`) });
const input = (placeholder: string) => screen.getByPlaceholderText(placeholder) as HTMLInputElement;
const type = (placeholder: string, value: string) => fireEvent.change(input(placeholder), { target: { value } });
const errorBox = () => screen.queryByRole("alert");

describe("ProjectSelector list", () => {
  it("loads the projects as cards in registry order and picks one", async () => {
    const shell = nativeSide();
    renderSelector();
    expect(screen.getByText("Loading projects...")).toBeInTheDocument();
    const alpha = await card("Alpha");
    const cards = screen.getAllByRole("button", { name: /online/ });
    expect(cards.map((c) => within(c).getByText(/description$/).textContent)).toEqual(["Alpha description", "Beta description"]);
    expect(within(alpha).getByText("/home/dev/alpha")).toBeInTheDocument();
    fireEvent.click(alpha);
    await waitFor(() => expect(shell.callsOf("select_project")).toEqual([{ id: "alpha" }]));
    expect(errorBox()).toBeNull();
  });

  it("declines with the decline id, and shows a failed selection in the error box", async () => {
    const shell = nativeSide({
      answers: {
        select_project: () => {
          throw "select_project: failed to write tauri-selection: Read-only file system";
        },
      },
    });
    renderSelector();
    await card("Alpha");
    fireEvent.click(screen.getByRole("button", { name: "Decline" }));
    await waitFor(() => expect(shell.callsOf("select_project")).toEqual([{ id: "__decline__" }]));
    expect(await screen.findByRole("alert")).toHaveTextContent("select_project: failed to write tauri-selection: Read-only file system");
    expect(screen.getByRole("button", { name: /^Alpha/ })).toBeInTheDocument();
  });

  it("shows only the Add Project card for a registry without projects", async () => {
    installFakeShell({ get_projects: () => ({ defaults: {} }) });
    renderSelector();
    expect(await screen.findByRole("button", { name: /Add Project/ })).toBeInTheDocument();
    expect(screen.queryByRole("button", { name: /online/ })).toBeNull();
    expect(errorBox()).toBeNull();
  });

  it("shows a native read failure as it comes, then loads again on a registry change", async () => {
    let fail = true;
    const shell = nativeSide({
      answers: {
        get_projects: () => {
          if (fail) throw "get_projects: failed to read projects.json: No such file or directory";
          return { projects: [project("gamma", "Gamma")], defaults: {} };
        },
      },
    });
    renderSelector();
    expect(await screen.findByRole("alert")).toHaveTextContent(/^get_projects: failed to read projects.json: No such file or directory$/);
    await waitFor(() => expect(shell.listeners.get(PROJECTS_CHANGED)?.size).toBe(1));
    fail = false;
    act(() => shell.internals.dispatch(PROJECTS_CHANGED, null));
    expect(await card("Gamma")).toBeInTheDocument();
    expect(errorBox()).toBeNull();
  });

  it("leaves no stale card when a load that settles last drops entries sharing an id", async () => {
    // The first load answers last, after a registry change has loaded two cards with one id.
    let answerFirstLoad: (value: unknown) => void = () => {};
    let calls = 0;
    const shell = installFakeShell({
      get_projects: () => {
        calls += 1;
        if (calls === 1) return new Promise((resolve) => (answerFirstLoad = resolve));
        return { projects: [project("alpha", "Alpha One"), project("alpha", "Alpha Two"), project("beta", "Beta")], defaults: {} };
      },
    });
    renderSelector();
    await waitFor(() => expect(shell.listeners.get(PROJECTS_CHANGED)?.size).toBe(1));
    act(() => shell.internals.dispatch(PROJECTS_CHANGED, null));
    expect(await card("Alpha Two")).toBeInTheDocument();
    expect(screen.getAllByRole("button", { name: /online/ })).toHaveLength(3);

    await act(async () => answerFirstLoad({ projects: [project("beta", "Beta")], defaults: {} }));
    const cards = screen.getAllByRole("button", { name: /online/ });
    expect(cards.map((c) => c.textContent)).toEqual([expect.stringMatching(/^Beta/)]);
  });

  it("gives up after five seconds, drops the late answer, and the next change loads again", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let answer: (value: unknown) => void = () => {};
    let calls = 0;
    const shell = installFakeShell({
      get_projects: () => {
        calls += 1;
        if (calls === 1) return new Promise((resolve) => (answer = resolve));
        return { projects: [project("late", "Late")], defaults: {} };
      },
    });
    renderSelector();
    await act(() => vi.advanceTimersByTimeAsync(4900));
    expect(screen.getByText("Loading projects...")).toBeInTheDocument();
    await act(() => vi.advanceTimersByTimeAsync(200));
    expect(screen.getByRole("alert")).toHaveTextContent(
      /^Error: Timed out loading projects \(5s\)\. Check if ~\/\.claude\/projects\.json exists\.$/,
    );
    expect(screen.queryByText("Loading projects...")).toBeNull();

    await act(async () => answer({ projects: [project("alpha", "Alpha")], defaults: {} }));
    expect(screen.queryByRole("button", { name: /^Alpha/ })).toBeNull();

    act(() => shell.internals.dispatch(PROJECTS_CHANGED, null));
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(screen.getByRole("button", { name: /^Late/ })).toBeInTheDocument();
    expect(screen.queryByRole("alert")).toBeNull();
  });
});

describe("ProjectSelector create tab", () => {
  async function openCreate() {
    fireEvent.click(await screen.findByRole("button", { name: /Add Project/ }));
    return input("Project name");
  }

  it("focuses the name and derives the id from every new name, replacing a hand-made id", async () => {
    nativeSide();
    renderSelector();
    const name = await openCreate();
    expect(name).toHaveFocus();
    type("Project name", "Hello, World!");
    expect(input("project-id (auto-generated)").value).toBe("hello-world");
    type("project-id (auto-generated)", "My Own ID");
    expect(input("project-id (auto-generated)").value).toBe("My Own ID");
    type("Project name", "Hello, World!2");
    expect(input("project-id (auto-generated)").value).toBe("hello-world-2");
  });

  it.each([
    ["no name", { name: "", directory: "~/p" }],
    ["a blank directory", { name: "Thing", directory: "   " }],
    ["a name without Latin letters", { name: "日本語", directory: "~/p" }],
    ["a punctuation name", { name: "!!!", directory: "~/p" }],
  ])("refuses %s", async (_case, fields) => {
    const shell = nativeSide();
    renderSelector();
    await openCreate();
    type("Project name", fields.name);
    type("Directory path (e.g. ~/Projects/my-app)", fields.directory);
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Name, ID, and directory are required.");
    expect(shell.callsOf("scaffold_project")).toEqual([]);
  });

  it("scaffolds with trimmed fields, closes the panel and loads the list again", async () => {
    const shell = nativeSide();
    renderSelector();
    await openCreate();
    type("Project name", "  New Thing ");
    type("Short description", " a thing ");
    type("Directory path (e.g. ~/Projects/my-app)", " ~/Projects/new-thing ");
    fireEvent.keyDown(input("Project name"), { key: "Enter" });
    expect(shell.callsOf("scaffold_project")).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(await card("New Thing")).toBeInTheDocument();
    expect(shell.callsOf("scaffold_project")).toEqual([
      { name: "New Thing", id: "new-thing", directory: "~/Projects/new-thing", description: "a thing" },
    ]);
    expect(shell.callsOf("get_projects")).toHaveLength(2);
    expect(screen.queryByTestId("add-panel")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: /Add Project/ }));
    expect(input("Project name").value).toBe("");
  });

  it("keeps the panel and the fields when scaffolding is refused", async () => {
    nativeSide({
      answers: {
        scaffold_project: () => {
          throw "scaffold_project: refusing to overwrite CLAUDE.md in ~/p";
        },
      },
    });
    renderSelector();
    await openCreate();
    type("Project name", "Thing");
    type("Directory path (e.g. ~/Projects/my-app)", "~/p");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("scaffold_project: refusing to overwrite CLAUDE.md in ~/p");
    expect(input("Project name").value).toBe("Thing");
    expect(screen.getByRole("button", { name: "Create" })).toBeEnabled();
  });

  it("shows the texts typed before after Cancel and Add Project", async () => {
    nativeSide();
    renderSelector();
    await openCreate();
    type("Project name", "Draft");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(screen.queryByTestId("add-panel")).toBeNull();
    await openCreate();
    expect(input("Project name").value).toBe("Draft");
    expect(input("project-id (auto-generated)").value).toBe("draft");
  });
});

describe("ProjectSelector import tab", () => {
  async function openImport() {
    fireEvent.click(await screen.findByRole("button", { name: /Add Project/ }));
    fireEvent.click(screen.getByRole("button", { name: "Import Existing" }));
  }

  it("scans, lists the folders and proposes name, id and description from the picked one", async () => {
    nativeSide();
    renderSelector();
    await openImport();
    const list = await screen.findByTestId("session-list");
    expect(within(list).getByText("3 sessions — last modified 2026-03-30")).toBeInTheDocument();
    expect(within(list).getByText("1 session — last modified 2026-03-30")).toBeInTheDocument();
    fireEvent.click(within(list).getByText("C:\\Users\\dev\\my-app"));
    expect(input("Project name")).toHaveFocus();
    expect(input("Project name").value).toBe("My-app");
    expect(input("project-id (auto-generated)").value).toBe("my-app");
    expect(input("Short description").value).toBe("Imported from C:\\Users\\dev\\my-app (3 sessions)");
    expect(within(screen.getByTestId("picked-session")).getByText("3 sessions")).toBeInTheDocument();

    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.click(within(await screen.findByTestId("session-list")).getByText("/home/dev/solo"));
    expect(input("Short description").value).toBe("Imported from /home/dev/solo (1 session)");
  });

  it("imports the folder as reported with trimmed texts, then scans afresh next time", async () => {
    const shell = nativeSide({ sessions: [session(" /home/dev/spaced ", 2)] });
    renderSelector();
    await openImport();
    fireEvent.click(within(await screen.findByTestId("session-list")).getByText(/spaced/));
    type("Project name", "  Spaced  ");
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    expect(await card("Spaced")).toBeInTheDocument();
    expect(shell.callsOf("import_session")).toEqual([
      { directory: " /home/dev/spaced ", name: "Spaced", id: "spaced", description: "Imported from  /home/dev/spaced  (2 sessions)" },
    ]);
    expect(screen.queryByTestId("add-panel")).toBeNull();
    await openImport();
    await waitFor(() => expect(shell.callsOf("scan_claude_sessions")).toHaveLength(2));
  });

  it("does not scan again on a second opening unless the first scan found nothing", async () => {
    const shell = nativeSide();
    renderSelector();
    await openImport();
    await screen.findByTestId("session-list");
    fireEvent.click(screen.getByRole("button", { name: "Create New" }));
    fireEvent.click(screen.getByRole("button", { name: "Import Existing" }));
    expect(await screen.findByTestId("session-list")).toBeInTheDocument();
    expect(shell.callsOf("scan_claude_sessions")).toHaveLength(1);
  });

  it("scans again when the first scan found nothing, and shows a failed scan under the box", async () => {
    let fail = false;
    const shell = nativeSide({
      answers: {
        scan_claude_sessions: () => {
          if (fail) throw "scan_claude_sessions: failed to read projects directory";
          return [];
        },
      },
    });
    renderSelector();
    await openImport();
    expect(await screen.findByText("No Claude Code sessions found.")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Create New" }));
    fail = true;
    fireEvent.click(screen.getByRole("button", { name: "Import Existing" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("scan_claude_sessions: failed to read projects directory");
    expect(screen.getByText("No Claude Code sessions found.")).toBeInTheDocument();
    expect(shell.callsOf("scan_claude_sessions")).toHaveLength(2);
  });

  it("refuses an import without a name, and keeps everything when the import fails", async () => {
    const shell = nativeSide({
      answers: {
        import_session: () => {
          throw "import_session: a project with id my-app already exists";
        },
      },
    });
    renderSelector();
    await openImport();
    fireEvent.click(within(await screen.findByTestId("session-list")).getByText("C:\\Users\\dev\\my-app"));
    type("Project name", "   ");
    type("project-id (auto-generated)", "my-app");
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    expect(await screen.findByRole("alert")).toHaveTextContent("Select a session and provide a name.");
    expect(shell.callsOf("import_session")).toEqual([]);

    type("Project name", "My-app");
    fireEvent.click(screen.getByRole("button", { name: "Import" }));
    expect(await screen.findByText("import_session: a project with id my-app already exists")).toBeInTheDocument();
    expect(screen.getByTestId("picked-session")).toBeInTheDocument();
    expect(input("Project name").value).toBe("My-app");
  });

  it("clears the error when the import tab opens, not when the panel opens", async () => {
    nativeSide({
      answers: {
        select_project: () => {
          throw "select_project: busy";
        },
      },
    });
    renderSelector();
    fireEvent.click(await card("Alpha"));
    expect(await screen.findByRole("alert")).toHaveTextContent("select_project: busy");
    fireEvent.click(screen.getByRole("button", { name: /Add Project/ }));
    expect(errorBox()).toHaveTextContent("select_project: busy");
    fireEvent.click(screen.getByRole("button", { name: "Import Existing" }));
    expect(errorBox()).toBeNull();
  });
});
