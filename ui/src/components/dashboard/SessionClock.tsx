import { formatSessionClock } from "@/lib/health";
import { useElapsedSeconds, type SecondsClock } from "@/lib/use-elapsed-seconds";

/** The session clock as "hh:mm:ss": the only part of the page that renders every second. */
export function SessionClock({ clock }: { clock: SecondsClock }) {
  return <>{formatSessionClock(useElapsedSeconds(clock))}</>;
}
