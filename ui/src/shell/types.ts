// The script objects that the desktop shell injects into every page before any page script
// runs. Only the modules in this folder touch them; everything else goes through
// `@/lib/shell`, which loads these modules on demand.

export interface ShellEvent<T = unknown> {
  event: string;
  payload: T;
}

export type ShellEventHandler<T = unknown> = (event: ShellEvent<T>) => void;

export type UnlistenFn = () => void;

/** The internal bridge object: the transport every call and event goes through. */
export interface BrammInternals {
  label: string;
  invoke(cmd: string, args?: object): Promise<unknown>;
  listen(event: string, handler: ShellEventHandler): UnlistenFn;
  emit(event: string, payload?: unknown): Promise<void>;
  dispatch(event: string, payload: unknown): void;
}

/** The public script interface of the shell. */
export interface BrammPublic {
  core?: { invoke(cmd: string, args?: object): Promise<unknown> };
  event?: {
    listen(event: string, handler: ShellEventHandler): UnlistenFn;
    emit(event: string, payload?: unknown): Promise<void>;
  };
  window?: { label: string };
}

declare global {
  interface Window {
    __BRAMM_INTERNALS__?: BrammInternals;
    __BRAMM__?: BrammPublic;
  }
}
