import { createServer, type Server } from 'node:http';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.png': 'image/png',
  '.svg': 'image/svg+xml',
};

/** Serves a built app from `root` on loopback; unknown paths get index.html, as the host does. */
export async function serveStatic(root: string): Promise<{ origin: string; close: () => Promise<void> }> {
  const index = await readFile(path.join(root, 'index.html'));
  const server: Server = createServer(async (req, res) => {
    let body = index;
    let type = TYPES['.html'];
    try {
      const urlPath = decodeURIComponent(new URL(req.url ?? '/', 'http://x').pathname);
      const file = path.join(root, path.normalize(urlPath));
      if (file.startsWith(root + path.sep) && urlPath !== '/') {
        body = await readFile(file);
        type = TYPES[path.extname(file)] ?? 'application/octet-stream';
      }
    } catch {
      // not a file of the build: answer with the page
      body = index;
      type = TYPES['.html'];
    }
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-store' });
    res.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address() as { port: number };
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
