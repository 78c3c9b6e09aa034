/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The desktop host embeds exactly one script, one style sheet and the public images,
// so the build must not split chunks or inline assets.
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    // One chunk on purpose; its size is watched by bench/web instead.
    chunkSizeWarningLimit: 1024,
    rolldownOptions: {
      output: {
        codeSplitting: false,
        hashCharacters: 'base36',
        entryFileNames: 'assets/index-[hash:8].js',
        assetFileNames: (info) =>
          (info.names ?? []).some((n) => n.endsWith('.css'))
            ? 'assets/index-[hash:8][extname]'
            : 'assets/[name]-[hash:8][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['tests/**/*.test.{ts,tsx}'],
    setupFiles: ['tests/setup.ts'],
    // Screen tests render whole pages; on a loaded 2-core machine 5 s is not always enough.
    testTimeout: 20_000,
  },
});
