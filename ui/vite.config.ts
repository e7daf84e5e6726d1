/// <reference types="vitest/config" />
import { fileURLToPath, URL } from "node:url";
import react from "@vitejs/plugin-react";
import { defineConfig } from "vite";

// Third-party code is split into a few long-lived chunks so that the page's own script stays
// small; the shell-interface modules (src/shell/*) are reached only through dynamic import()
// and therefore end up as chunks of their own that a page outside the shell never loads.
const vendorChunks: Array<[string, RegExp]> = [
  ["react", /[\\/]node_modules[\\/](react|react-dom|scheduler|react-router|react-router-dom|@remix-run[\\/]router)[\\/]/],
  [
    "radix",
    /[\\/]node_modules[\\/](@radix-ui[\\/][^\\/]+|@floating-ui[\\/][^\\/]+|react-remove-scroll|react-remove-scroll-bar|react-style-singleton|use-callback-ref|use-sidecar|aria-hidden|detect-node-es|get-nonce|tslib)[\\/]/,
  ],
  [
    "charts",
    /[\\/]node_modules[\\/](recharts|recharts-scale|react-smooth|victory-vendor|d3-[^\\/]+|internmap|lodash|decimal\.js-light|eventemitter3|tiny-invariant|fast-equals|react-is|react-transition-group|dom-helpers|prop-types)[\\/]/,
  ],
  ["framer", /[\\/]node_modules[\\/](framer-motion|motion-dom|motion-utils)[\\/]/],
];

// Unit tests expect English digit grouping (36,500); the test workers inherit this locale.
if (process.env.VITEST) process.env.LC_ALL = "en_US.UTF-8";

export default defineConfig({
  plugins: [react()],
  resolve: {
    alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) },
  },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The shell serves everything from its own origin; keep every asset a separate file.
    assetsInlineLimit: 0,
    rollupOptions: {
      output: {
        manualChunks(id) {
          for (const [name, pattern] of vendorChunks) {
            if (pattern.test(id)) return name;
          }
          return undefined;
        },
      },
    },
  },
  test: {
    environment: "jsdom",
    globals: true,
    setupFiles: ["src/test/setup.ts"],
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    testTimeout: 20000,
  },
});
