import { beforeAll, describe, expect, it } from "vitest";
import { QueryClient, QueryClientProvider } from "@tanstack/react-query";
import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { installFakeShell } from "@/test/fake-shell";
import { WorkshopLedgerPage } from "./WorkshopLedgerPage";

beforeAll(async () => {
  await import("@/shell/core");
});

const entry = (id: string, type: string, title: string, detail = "") => ({ id, timestamp: `09:0${id}:00`, type, title, detail });

const LOG = [
  entry("1", "hook", "Turn count: 15", "Documentation checkpoint approaching"),
  entry("2", "warning", "Turn count: 25", "HARD WARNING — document before continuing"),
  entry("3", "doc", "Documentation recorded", "Updated progress file"),
  entry("4", "system", "Session started"),
  entry("4", "hook", "Same id again", "second of two"),
];

function renderLedger(answers: Record<string, () => unknown>) {
  installFakeShell(answers);
  return render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <WorkshopLedgerPage />
    </QueryClientProvider>,
  );
}

const rows = () => screen.queryAllByTestId("ledger-row");
const rowTitles = () => rows().map((row) => row.querySelector("p")!.textContent);

describe("WorkshopLedgerPage", () => {
  it("filters by the selected types and counts what it shows", async () => {
    renderLedger({ get_activity_log: () => LOG, get_session_trend: () => [] });
    await waitFor(() => expect(screen.getByTestId("ledger-count")).toHaveTextContent("5 of 5 entries"));
    fireEvent.click(screen.getByRole("button", { name: "Docs" }));
    fireEvent.click(screen.getByRole("button", { name: "Warnings" }));
    await waitFor(() => expect(screen.getByTestId("ledger-count")).toHaveTextContent("2 of 5 entries"));
    await waitFor(() => expect(rowTitles()).toEqual(["Turn count: 25", "Documentation recorded"]));
    fireEvent.click(screen.getByRole("button", { name: "Docs" }));
    fireEvent.click(screen.getByRole("button", { name: "Warnings" }));
    await waitFor(() => expect(rows()).toHaveLength(5));
    expect(screen.getByTestId("ledger-count")).toHaveTextContent("5 of 5 entries");
  });

  it("opens only the hovered row, also between two rows of the same id", async () => {
    renderLedger({ get_activity_log: () => LOG, get_session_trend: () => [] });
    await waitFor(() => expect(rows()).toHaveLength(5));
    const [, , , system, again] = rows();
    fireEvent.mouseEnter(again);
    expect(await within(again).findByText("second of two")).toBeInTheDocument();
    expect(within(again).getByText("hook")).toBeInTheDocument();
    expect(within(system).queryByTestId("ledger-detail")).toBeNull();

    fireEvent.mouseLeave(again);
    fireEvent.mouseEnter(system);
    const detail = await within(system).findByTestId("ledger-detail");
    expect(detail).toHaveTextContent(/^Type: system$/);
    await waitFor(() => expect(within(again).queryByTestId("ledger-detail")).toBeNull());
  });

  it("shows entries of unknown shape without a filter and hides them under any filter", async () => {
    renderLedger({
      get_activity_log: () => [entry("1", "hook", "Known"), { id: "2", type: "alarm", title: "Odd type" }, "a bare line", 42],
      get_session_trend: () => [],
    });
    await waitFor(() => expect(rowTitles()).toEqual(["Known", "Odd type", '"a bare line"', "42"]));
    fireEvent.click(screen.getByRole("button", { name: "Hooks" }));
    await waitFor(() => expect(rowTitles()).toEqual(["Known"]));
    expect(screen.getByTestId("ledger-count")).toHaveTextContent("1 of 4 entries");
  });

  it("reads 0 of 0 entries and no trend when both reads fail", async () => {
    renderLedger({
      get_activity_log: () => {
        throw "get_activity_log: cannot determine home directory (set BRAMM_HOME)";
      },
      get_session_trend: () => {
        throw "get_session_trend: cannot determine home directory (set BRAMM_HOME)";
      },
    });
    expect(await screen.findByText("No session trend data yet")).toBeInTheDocument();
    expect(screen.getByTestId("ledger-count")).toHaveTextContent("0 of 0 entries");
    expect(screen.queryByText(/cannot determine/)).toBeNull();
  });
});
