import { useState, type FormEvent } from "react";
import { InfinityIcon, Scroll, ShieldCheck } from "lucide-react";
import { toast } from "sonner";
import { Button } from "@/components/ui/button";
import { Input } from "@/components/ui/input";
import { Label } from "@/components/ui/label";
import { markRetentionConfigured, saveRetentionSetting } from "@/lib/commands";
import { formatCount } from "@/lib/format";
import { DEFAULT_RETENTION_DAYS, MAX_RETENTION_DAYS, parseRetentionDays } from "@/lib/retention";

interface SetupWizardProps {
  onComplete: () => void;
}

/** First-run calibration of Claude Code's transcript retention, shown before the dashboard. */
export function SetupWizard({ onComplete }: SetupWizardProps) {
  const [text, setText] = useState(String(DEFAULT_RETENTION_DAYS));
  const [saving, setSaving] = useState(false);

  const value = parseRetentionDays(text, MAX_RETENTION_DAYS);
  const invalid = text.trim() !== "" && value === null;

  const submit = async (event?: FormEvent) => {
    event?.preventDefault();
    if (value === null || saving) return;
    setSaving(true);
    try {
      try {
        await saveRetentionSetting(value);
      } catch (error) {
        toast.error(`Failed to save retention: ${String(error)}`);
        return;
      }
      try {
        await markRetentionConfigured(true);
      } catch (error) {
        toast.warning(
          "Retention saved, but couldn't mark first-run complete. The wizard may re-appear next launch.",
          { description: `Older binary? ${String(error)}` },
        );
        console.warn("Could not persist retentionConfigured flag (older binary?):", error);
      }
      toast.success(`Retention set to ${formatCount(value)} days`);
      onComplete();
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="fixed inset-0 flex items-center justify-center overflow-auto bg-background p-6">
      <form
        onSubmit={submit}
        className="brass-panel w-full max-w-[32rem] rounded-lg p-6 shadow-2xl"
        aria-labelledby="setup-wizard-title"
      >
        <div className="flex items-center gap-3">
          <ShieldCheck className="h-7 w-7 text-accent" aria-hidden />
          <div>
            <h1 id="setup-wizard-title" className="font-display text-2xl font-bold text-foreground">
              First-Run Setup
            </h1>
            <p className="text-sm italic text-muted-foreground">Step 1: Session Retention</p>
          </div>
        </div>

        <hr className="my-5 border-border" />

        <div className="flex gap-3">
          <Scroll className="mt-0.5 h-5 w-5 shrink-0 text-accent" aria-hidden />
          <div className="space-y-2">
            <p className="text-sm text-foreground">
              Claude Code deletes chat transcripts older than this many days <strong>at startup</strong>.
            </p>
            <p className="text-xs leading-relaxed text-muted-foreground">
              Imported or old sessions keep their original dates, so they can be pruned the very first time Claude
              Code launches unless this is set high enough first. Keep it large to preserve them. There is no
              “unlimited” value; a big number (100 years) effectively disables pruning. This writes{" "}
              <code className="font-mono text-foreground">cleanupPeriodDays</code> in your{" "}
              <code className="font-mono text-foreground">settings.json</code>; you can change it later under
              Settings.
            </p>
          </div>
        </div>

        <div className="mt-5 space-y-2">
          <Label htmlFor="setup-retention-days" className="text-xs uppercase tracking-wider text-muted-foreground">
            cleanupPeriodDays
          </Label>
          <div className="flex items-center gap-2">
            <Input
              id="setup-retention-days"
              type="number"
              min={1}
              step={1}
              value={text}
              onChange={(event) => setText(event.target.value)}
              aria-invalid={invalid}
              aria-describedby={invalid ? "setup-retention-error" : "setup-retention-hint"}
              className="w-40 font-mono"
            />
            <span className="text-sm text-muted-foreground">days</span>
            <Button
              type="button"
              variant="outline"
              size="sm"
              onClick={() => setText(String(MAX_RETENTION_DAYS))}
              disabled={value === MAX_RETENTION_DAYS}
            >
              <InfinityIcon aria-hidden />
              Maximum
            </Button>
          </div>
          {invalid && (
            <p id="setup-retention-error" role="alert" className="text-xs text-destructive">
              Enter a whole number from 1 to {formatCount(MAX_RETENTION_DAYS)}.
            </p>
          )}
          <p id="setup-retention-hint" className="text-xs text-muted-foreground">
            Default: {formatCount(DEFAULT_RETENTION_DAYS)} days (100 years).
          </p>
        </div>

        <hr className="my-5 border-border" />

        <div className="flex justify-end">
          <Button type="submit" disabled={value === null || saving}>
            {saving ? "Saving…" : "Confirm & Continue"}
          </Button>
        </div>
      </form>
    </div>
  );
}
