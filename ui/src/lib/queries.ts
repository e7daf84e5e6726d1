// Every query the views run, with its cache key, polling interval and staleness. Intervals run
// only while a component using the hook is mounted and never while the document is hidden.
import { QueryClient, useQuery } from "@tanstack/react-query";
import {
  fetchActivityLog,
  fetchFragmentContent,
  fetchHookStatus,
  fetchMemoryFragments,
  fetchProjects,
  fetchRetentionSetting,
  fetchSessionTrend,
  fetchTurnCount,
} from "./commands";

const SECOND = 1000;

/** The one query client of this window's page (the library's own defaults). */
export function createQueryClient(): QueryClient {
  return new QueryClient();
}

export const queryKeys = {
  hookStatus: ["hookStatus"] as const,
  turnCount: ["turnCount"] as const,
  memoryFragments: (projectDir: string) => ["memoryFragments", projectDir] as const,
  fragmentContent: (projectDir: string, path: string) => ["fragmentContent", projectDir, path] as const,
  activityLog: ["activityLog"] as const,
  sessionTrend: ["sessionTrend"] as const,
  projects: ["projects"] as const,
  retentionSetting: ["retentionSetting"] as const,
};

/** Hook status; polled every 30 s by default (60 s in the hook-status widget). */
export function useHookStatus(interval = 30 * SECOND) {
  return useQuery({
    queryKey: queryKeys.hookStatus,
    queryFn: fetchHookStatus,
    refetchInterval: interval,
    refetchIntervalInBackground: false,
    staleTime: 25 * SECOND,
    refetchOnWindowFocus: false,
    refetchOnMount: false,
  });
}

/** Turn count; polled every 10 s by default (30 s in the widgets), refetched on focus when stale. */
export function useTurnCount(interval = 10 * SECOND) {
  return useQuery({
    queryKey: queryKeys.turnCount,
    queryFn: fetchTurnCount,
    refetchInterval: interval,
    refetchIntervalInBackground: false,
    staleTime: 8 * SECOND,
    refetchOnWindowFocus: true,
    refetchOnMount: true,
  });
}

/** The memory store's fragments of one project directory; idle while the directory is empty. */
export function useMemoryFragments(projectDir: string) {
  return useQuery({
    queryKey: queryKeys.memoryFragments(projectDir),
    queryFn: () => fetchMemoryFragments(projectDir),
    enabled: projectDir !== "",
    refetchInterval: 120 * SECOND,
    refetchIntervalInBackground: false,
    staleTime: 110 * SECOND,
    refetchOnWindowFocus: false,
  });
}

/** The raw text of one fragment; idle until both the directory and the path are known. */
export function useFragmentContent(projectDir: string, path: string) {
  return useQuery({
    queryKey: queryKeys.fragmentContent(projectDir, path),
    queryFn: () => fetchFragmentContent(projectDir, path),
    enabled: projectDir !== "" && path !== "",
    staleTime: 60 * SECOND,
  });
}

export function useActivityLog() {
  return useQuery({
    queryKey: queryKeys.activityLog,
    queryFn: fetchActivityLog,
    refetchInterval: 30 * SECOND,
    refetchIntervalInBackground: false,
    staleTime: 25 * SECOND,
    refetchOnWindowFocus: false,
  });
}

export function useSessionTrend() {
  return useQuery({
    queryKey: queryKeys.sessionTrend,
    queryFn: fetchSessionTrend,
    refetchInterval: 60 * SECOND,
    refetchIntervalInBackground: false,
    staleTime: 55 * SECOND,
    refetchOnWindowFocus: false,
  });
}

export function useProjects() {
  return useQuery({
    queryKey: queryKeys.projects,
    queryFn: fetchProjects,
    refetchInterval: 120 * SECOND,
    refetchIntervalInBackground: false,
    staleTime: 110 * SECOND,
    refetchOnWindowFocus: false,
  });
}

export function useRetentionSetting() {
  return useQuery({
    queryKey: queryKeys.retentionSetting,
    queryFn: fetchRetentionSetting,
    staleTime: 60 * SECOND,
    refetchOnWindowFocus: false,
  });
}
