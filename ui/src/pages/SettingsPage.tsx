import { useEffect, useState } from "react";
import { Save, Settings } from "lucide-react";
import { useQueryClient } from "@tanstack/react-query";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { saveRetentionSetting } from "@/lib/commands";
import { formatCount } from "@/lib/format";
import { queryKeys, useRetentionSetting } from "@/lib/queries";
import { parseRetentionDays } from "@/lib/retention";

/** Changes Claude Code's transcript retention after the first run. */
export function SettingsPage() {
  const queryClient = useQueryClient();
  const { data: current, dataUpdatedAt, isSuccess: loaded } = useRetentionSetting();
  const [text, setText] = useState("");
  const [saving, setSaving] = useState(false);

  // Every value that arrives from the native side replaces what the field holds.
  useEffect(() => {
    if (current !== undefined) setText(String(current));
  }, [current, dataUpdatedAt]);

  const value = parseRetentionDays(text);
  const invalid = text.trim() !== "" && value === null;
  const canSave = loaded && value !== null && text.trim() !== String(current) && !saving;

  const save = async () => {
    if (!canSave || value === null) return;
    setSaving(true);
    try {
      await saveRetentionSetting(value);
      void queryClient.invalidateQueries({ queryKey: queryKeys.retentionSetting });
      toast.success(`Retention set to ${formatCount(value)} days`);
    } catch (error) {
      toast.error(`Failed to save retention: ${String(error)}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col gap-6 p-6">
      <h1 className="flex items-center gap-2 font-display text-2xl font-bold">
        <Settings className="h-6 w-6 text-accent" aria-hidden />
        Settings
      </h1>

      <section className="brass-panel w-full max-w-[36rem] space-y-4 rounded-lg p-5" aria-labelledby="settings-retention">
        <h2 id="settings-retention" className="font-display text-lg font-semibold">
          <span aria-hidden>📜 </span>Session Retention
        </h2>
        <p className="text-sm text-muted-foreground">
          Claude Code deletes chat transcripts older than this many days at startup. Keep it high to preserve old or
          imported sessions — lowering it can prune transcripts you still want to resume.
        </p>
        <div className="space-y-2">
          <Label htmlFor="settings-retention-days" className="text-xs uppercase tracking-wider text-muted-foreground">
            cleanupPeriodDays
          </Label>
          <div className="flex items-center gap-2">
            <Input
              id="settings-retention-days"
              type="number"
              min={1}
              step={1}
              value={text}
              disabled={!loaded}
              onChange={(event) => setText(event.target.value)}
              aria-invalid={invalid}
              aria-describedby={invalid ? "settings-retention-error" : undefined}
              className="w-40 font-mono"
            />
            <span className="text-sm text-muted-foreground">days</span>
          </div>
          {invalid && (
            <p id="settings-retention-error" role="alert" className="text-xs text-destructive">
              Enter a whole number of 1 or greater.
            </p>
          )}
        </div>
        <div className="flex items-center gap-4">
          <Button size="sm" onClick={save} disabled={!canSave}>
            <Save aria-hidden />
            {saving ? "Saving…" : "Save"}
          </Button>
          {loaded && current !== undefined && (
            <span className="font-mono text-xs text-muted-foreground">Current: {formatCount(current)} days</span>
          )}
        </div>
      </section>
    </div>
  );
}
