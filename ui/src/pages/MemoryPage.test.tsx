import { beforeAll, describe, expect, it } from "vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { act, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { queryKeys } from "@/lib/queries";
import type { RawMemoryFragment } from "@/lib/types";
import { installFakeShell } from "@/test/fake-shell";
import { MemoryPage } from "./MemoryPage";

beforeAll(async () => {
  await import("@/shell/core");
});

const DAY = 86_400_000;
const isoDay = (daysAgo: number) => new Date(Date.now() - daysAgo * DAY).toISOString();

const registry = {
  projects: [
    { id: "alpha", name: "Alpha", directory: "/work/alpha", claudeMd: "", description: "", progressFile: "", requireDocumentation: true, tags: [] },
    { id: "beta", name: "Beta", directory: "/work/beta", claudeMd: "", description: "", progressFile: "", requireDocumentation: true, tags: [] },
    { id: "gamma", name: "Gamma", directory: "/work/gamma", claudeMd: "", description: "", progressFile: "", requireDocumentation: true, tags: [] },
    { id: "nostore", name: "No store", directory: "/work/nostore", claudeMd: "", description: "", progressFile: "", requireDocumentation: true, tags: [] },
  ],
  defaults: { newProjectBase: "", templatePath: "" },
};

const STORE: Record<string, RawMemoryFragment[]> = {
  "/work/alpha": [
    { path: "core/overview.md", tags: ["product", "vision"], priority: "always", sizeTokens: 1200, lastModified: isoDay(1) },
    { path: "active/bugs.md", tags: [], priority: "active-work", sizeTokens: null, lastModified: isoDay(6) },
    { path: "core/stack.md", tags: ["stack"], priority: "ALWAYS", sizeTokens: 6017, lastModified: "" },
    { path: "NOTES.md", tags: [], priority: null, sizeTokens: 0, lastModified: isoDay(-3) },
  ],
  "/work/beta": [{ path: "core/other.md", tags: [], priority: "on-demand", sizeTokens: 10 }],
  "/work/gamma": [
    { path: "core/other.md", tags: [], priority: "on-demand", sizeTokens: 10 },
    { path: "core/overview.md", tags: ["gamma"], priority: "always", sizeTokens: 300 },
  ],
};

type Answers = Record<string, (args: Record<string, unknown>) => unknown>;

function renderMemory(state: { active: string | null }, extra: Answers = {}) {
  const shell = installFakeShell({
    get_hook_status: () => ({ hooks: [], activeProject: state.active }),
    get_projects: () => registry,
    get_memory_fragments: ({ projectDir }) => {
      const list = STORE[String(projectDir)];
      if (!list) throw `get_memory_fragments: failed to read ${projectDir}/.vennok/manifest.json: No such file or directory`;
      return list;
    },
    read_fragment: ({ fragmentPath }) => `# ${fragmentPath}\n\n  indented line kept\n**not rendered**`,
    ...extra,
  });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <MemoryPage />
    </QueryClientProvider>,
  );
  return { shell, client };
}

describe("MemoryPage empty states", () => {
  it.each([
    ["no active project", null, "No active project selected"],
    ["an active project that is not registered", "ghost", "No active project selected"],
  ])("%s", async (_case, active, text) => {
    renderMemory({ active });
    await waitFor(() => expect(screen.getByTestId("memory-empty")).toHaveTextContent(text));
  });

  it("says the store is missing when the registered project's store cannot be read", async () => {
    const { shell } = renderMemory({ active: "nostore" });
    await waitFor(() => expect(shell.callsOf("get_memory_fragments")).toEqual([{ projectDir: "/work/nostore" }]));
    expect(await screen.findByText("No memory fragments for the active project")).toBeInTheDocument();
    expect(screen.getByText("This project has no .vennok memory store yet.")).toBeInTheDocument();
    expect(screen.queryByText(/manifest\.json/)).toBeNull();
  });
});

describe("MemoryPage fragments", () => {
  it("groups the fragments with badges, sizes and staleness, and sums the tokens", async () => {
    renderMemory({ active: "alpha" });
    expect(await screen.findByText("4 fragments")).toBeInTheDocument();
    expect(screen.getByTestId("fragments-summary")).toHaveTextContent("4 fragments · 7,217 tokens");
    const groups = screen.getAllByRole("group").map((g) => g.getAttribute("aria-label"));
    expect(groups).toEqual(["core", "active", "NOTES.md"]);
    const core = within(screen.getByRole("group", { name: "core" }));
    expect(core.getAllByTestId("fragment-button").map((b) => b.textContent)).toEqual([
      "overview.mdALWAYS1200tk",
      "stack.mdON-DEMAND6017tk",
    ]);
    const bugs = within(screen.getByRole("group", { name: "active" })).getByTestId("fragment-button");
    expect(bugs).toHaveTextContent("ACTIVE0tk6d stale");
    const notes = within(screen.getByRole("group", { name: "NOTES.md" })).getByTestId("fragment-button");
    expect(notes).toHaveTextContent(/^NOTES\.mdON-DEMAND0tk$/);
  });

  it("previews the selected fragment's raw text, with its path and tags", async () => {
    const { shell } = renderMemory({ active: "alpha" });
    expect(await screen.findByText("Select a fragment to preview")).toBeInTheDocument();
    fireEvent.click(await screen.findByRole("button", { name: /overview\.md/ }));
    await waitFor(() =>
      expect(screen.getByTestId("fragment-preview").textContent).toBe("# core/overview.md\n\n  indented line kept\n**not rendered**"),
    );
    expect(screen.getByText("core/overview.md")).toBeInTheDocument();
    expect(screen.getByRole("list", { name: "Tags" })).toHaveTextContent("productvision");
    expect(shell.callsOf("read_fragment")).toEqual([{ projectDir: "/work/alpha", fragmentPath: "core/overview.md" }]);

    fireEvent.click(screen.getByRole("button", { name: /overview\.md/ }));
    expect(screen.getByRole("button", { name: /overview\.md/ })).toHaveAttribute("aria-pressed", "true");
  });

  it("reads Loading... until the text arrives and No preview available. when it cannot be read", async () => {
    let release: (text: string) => void = () => {};
    renderMemory(
      { active: "alpha" },
      {
        read_fragment: ({ fragmentPath }) => {
          if (fragmentPath === "core/stack.md") throw "read_fragment: fragment not found: core/stack.md";
          return new Promise<string>((resolve) => (release = resolve));
        },
      },
    );
    fireEvent.click(await screen.findByRole("button", { name: /overview\.md/ }));
    await waitFor(() => expect(screen.getByTestId("fragment-preview")).toHaveTextContent("Loading..."));
    await act(async () => release("arrived"));
    await waitFor(() => expect(screen.getByTestId("fragment-preview")).toHaveTextContent(/^arrived$/));

    fireEvent.click(screen.getByRole("button", { name: /stack\.md/ }));
    await waitFor(() => expect(screen.getByTestId("fragment-preview")).toHaveTextContent("No preview available."));
    expect(screen.queryByText(/fragment not found/)).toBeNull();
  });

  it("shows the prompt again when the new active project has no fragment at the selected path", async () => {
    const state = { active: "alpha" as string | null };
    const { client } = renderMemory(state);
    fireEvent.click(await screen.findByRole("button", { name: /overview\.md/ }));
    await screen.findByTestId("fragment-preview");
    state.active = "beta";
    await act(() => client.refetchQueries({ queryKey: queryKeys.hookStatus }));
    expect(await screen.findByText("1 fragments")).toBeInTheDocument();
    expect(await screen.findByText("Select a fragment to preview")).toBeInTheDocument();
  });

  it("keeps the selected path when the new active project's store holds it, and reads it from that store", async () => {
    const state = { active: "alpha" as string | null };
    const { client, shell } = renderMemory(state, {
      read_fragment: ({ projectDir, fragmentPath }) => `${fragmentPath} from ${projectDir}`,
    });
    fireEvent.click(await screen.findByRole("button", { name: /overview\.md/ }));
    await waitFor(() => expect(screen.getByTestId("fragment-preview")).toHaveTextContent(/^core\/overview\.md from \/work\/alpha$/));

    state.active = "gamma";
    await act(() => client.refetchQueries({ queryKey: queryKeys.hookStatus }));
    expect(await screen.findByText("2 fragments")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: /overview\.md/ })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: /other\.md/ })).toHaveAttribute("aria-pressed", "false");
    await waitFor(() => expect(screen.getByTestId("fragment-preview")).toHaveTextContent(/^core\/overview\.md from \/work\/gamma$/));
    expect(screen.getByRole("list", { name: "Tags" })).toHaveTextContent(/^gamma$/);
    expect(shell.callsOf("read_fragment")).toEqual([
      { projectDir: "/work/alpha", fragmentPath: "core/overview.md" },
      { projectDir: "/work/gamma", fragmentPath: "core/overview.md" },
    ]);
  });
});
