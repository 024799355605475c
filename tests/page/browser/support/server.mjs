// A tiny static http server on 127.0.0.1 for pages that fetch their own address.
//
//   const server = await startServer({ root, routes, beforeServe });
//     root         directory served for paths not in `routes`
//     routes       { "/url/path": "/file/path" } (served for that exact path)
//     beforeServe  async (pathname, count) => {} awaited before each answer;
//                  count is how many times that path has been requested so far
//   server.url(path), server.requests ([pathname, ...]), await server.close()
import { createServer } from 'node:http';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, sep } from 'node:path';

const TYPES = { '.html': 'text/html; charset=utf-8', '.htm': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css' };

export async function startServer({ root = null, routes = {}, beforeServe = null } = {}) {
  const requests = [];
  const counts = new Map();
  const server = createServer(async (req, res) => {
    let pathname;
    try {
      pathname = new URL(req.url, 'http://127.0.0.1').pathname;
    } catch {
      res.writeHead(400).end();
      return;
    }
    requests.push(pathname);
    const count = (counts.get(pathname) || 0) + 1;
    counts.set(pathname, count);
    try {
      if (beforeServe) await beforeServe(pathname, count);
      let file = routes[pathname];
      if (!file && root) {
        const relative = normalize(decodeURIComponent(pathname)).replace(/^([/\\])+/, '');
        if (relative.split(sep).includes('..')) throw Object.assign(new Error('outside root'), { status: 403 });
        file = join(root, relative.endsWith('/') || relative === '' ? join(relative, 'index.html') : relative);
      }
      if (!file) throw Object.assign(new Error('no route'), { status: 404 });
      const body = await readFile(file);
      res.writeHead(200, { 'content-type': TYPES[extname(file)] || 'application/octet-stream', 'cache-control': 'no-store' });
      res.end(body);
    } catch (err) {
      res.writeHead(err.status || (err.code === 'ENOENT' ? 404 : 500), { 'cache-control': 'no-store' }).end();
    }
  });
  server.keepAliveTimeout = 1000;
  await new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', resolve);
  });
  const { port } = server.address();
  return {
    port,
    requests,
    url: (path = '/') => `http://127.0.0.1:${port}${path}`,
    close: () => new Promise((resolve) => {
      server.closeAllConnections();
      server.close(() => resolve());
    }),
  };
}
