// How the project selector derives a project id from a name, and a name from a session folder.

/**
 * Lower-cases the text and joins its runs of ASCII letters and digits with single hyphens:
 * "Hello, World!" gives "hello-world"; a text without any gives "".
 */
export function slugifyProjectId(text: string): string {
  return text
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, "-")
    .replace(/^-/, "")
    .replace(/-$/, "");
}

/** The last folder of a working directory (either slash), or "project" when it has none. */
function lastFolder(workingDir: string): string {
  const pieces = workingDir.replace(/\\/g, "/").split("/").filter((piece) => piece !== "");
  return pieces.at(-1) ?? "project";
}

/** Name and id proposed for a session folder: "C:\Users\dev\my-app" gives My-app and my-app. */
export function projectFromWorkingDir(workingDir: string): { name: string; id: string } {
  const folder = lastFolder(workingDir);
  const [first = "", ...rest] = Array.from(folder);
  return { name: first.toUpperCase() + rest.join(""), id: slugifyProjectId(folder) };
}

/** "1 session", "3 sessions". */
export function sessionCountText(count: number): string {
  return `${count} session${count === 1 ? "" : "s"}`;
}
