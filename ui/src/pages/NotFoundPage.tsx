import { useEffect } from "react";
import { Link, useLocation } from "react-router-dom";

/** Shown for every main-window path that names no page. */
export function NotFoundPage() {
  const location = useLocation();

  useEffect(() => {
    console.error("404 Error: User attempted to access non-existent route:", location.pathname);
  }, [location.pathname]);

  return (
    <div className="flex min-h-full flex-1 items-center justify-center bg-muted">
      <div className="text-center">
        <h1 className="mb-4 font-display text-6xl font-bold">404</h1>
        <p className="mb-4 text-xl text-muted-foreground">Oops! Page not found</p>
        <Link to="/" className="text-primary underline hover:text-primary/90">
          Return to Home
        </Link>
      </div>
    </div>
  );
}
