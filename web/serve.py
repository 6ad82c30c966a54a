#!/usr/bin/env python3
"""Serves a folder as the site's host should: files named by their content may be kept
for ever, the three the browser asks for by name (index.html, sw.js,
manifest.webmanifest) are asked for again each time, and .wasm and .webmanifest
have their types.

    web/serve.py FOLDER PORT
"""
import functools
import http.server
import re
import sys

HASHED = re.compile(r'\.[0-9a-f]{12}\.[a-z]+$')


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json',
                      '.js': 'text/javascript'}

    def end_headers(self):
        path = self.path.split('?')[0]
        immutable = HASHED.search(path) is not None
        self.send_header('Cache-Control', 'public, max-age=31536000, immutable' if immutable else 'no-cache')
        super().end_headers()

    def log_message(self, format, *args):
        sys.stderr.write('%s\n' % (format % args))


def main(folder: str, port: str) -> None:
    handler = functools.partial(SiteHandler, directory=folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', int(port)), handler) as server:
        print(f'serving {folder} on http://127.0.0.1:{port}/', flush=True)
        server.serve_forever()


if __name__ == '__main__':
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    main(*sys.argv[1:])
