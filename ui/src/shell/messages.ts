/** Text of the rejection when the page was not given the shell's bridge. */
export const NO_BRIDGE = "not running inside the TavrickBRAMM shell: no command bridge";
