/** Stands in for a view whose route exists but whose page has not been built yet. */
export function NotBuiltPage({ name }: { name: string }) {
  return (
    <div className="flex min-h-full flex-1 items-center justify-center p-6" data-testid="not-built">
      <div className="text-center">
        <h1 className="font-display text-2xl font-bold">{name}</h1>
        <p className="mt-2 text-sm text-muted-foreground">This view is not built yet.</p>
      </div>
    </div>
  );
}
