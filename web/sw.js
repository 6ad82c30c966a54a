// Keeps the site's files so that after one visit the game starts without a
// network. Every version of the site has its own cache, filled whole before
// the version takes over: a page always gets its index.html together with the
// module files it names (their names carry their contents' hash), never an old
// page with a new module. A new version takes over at the next load; the one
// before it is kept until then, for a page of it that is still starting.
'use strict';
const version = '@version@';
const files = @files@;

const prefix = `kestrel ${self.registration.scope} `;
const current = prefix + version;
const page = new URL('index.html', self.registration.scope).href;

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(current);
    // Past any HTTP cache: the files of this version, as the server has them now.
    await cache.addAll(files.map((file) => new Request(file, { cache: 'no-cache' })));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    const ours = (await caches.keys()).filter((name) => name.startsWith(prefix) && name !== current);
    // Caches are listed in the order they were made: the newest of the others is the version before.
    for (const name of ours.slice(0, -1)) await caches.delete(name);
    await self.clients.claim();
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  const scope = self.registration.scope;
  const isPage = request.mode === 'navigate' && (url.href.split('?')[0] === scope || url.href.split('?')[0] === page);
  if (!isPage && !url.href.startsWith(scope)) return;
  event.respondWith((async () => {
    const cache = await caches.open(current);
    const kept = isPage ? await cache.match(page) : await cache.match(request);
    // A file of the version before (a page of it still starting), else the network.
    return kept || (await caches.match(request)) || fetch(request);
  })());
});
