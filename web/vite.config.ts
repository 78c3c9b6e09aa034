/// <reference types="vitest/config" />
import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// One style sheet, no inlined assets; the script is split so that the first one holds the
// sign-in page and the shell, and each screen comes as a chunk of its own when first shown
// (the desktop host embeds every file of the build).
export default defineConfig({
  base: './',
  plugins: [react(), tailwindcss()],
  build: {
    outDir: '../dist',
    emptyOutDir: true,
    cssCodeSplit: false,
    assetsInlineLimit: 0,
    // The chunks' sizes are watched by bench/web.
    chunkSizeWarningLimit: 1024,
    rolldownOptions: {
      output: {
        hashCharacters: 'base36',
        entryFileNames: 'assets/index-[hash:8].js',
        chunkFileNames: 'assets/[name]-[hash:8].js',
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
