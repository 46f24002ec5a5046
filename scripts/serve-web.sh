#!/usr/bin/env bash
# Serves the browser build (build-web/site) on http://127.0.0.1:PORT/ with
# the headers the page needs: cross-origin isolation (the module's worker
# threads share memory, which browsers allow only on isolated pages), the
# wasm MIME type (streaming compilation) and no caching of the page's files.
#
# usage: scripts/serve-web.sh [port] [folder]     (default 8080, build-web/site)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
PORT=${1:-8080}
SITE=${2:-$ROOT/build-web/site}
[ -f "$SITE/index.html" ] || { echo "serve-web: no page in $SITE (run scripts/build-web.sh)" >&2; exit 1; }

exec python3 - "$PORT" "$SITE" <<'PY'
import functools
import http.server
import sys

port, site = int(sys.argv[1]), sys.argv[2]


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, fmt, *args):
        sys.stderr.write("serve-web: " + (fmt % args) + "\n")


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=site))
print(f"serve-web: http://127.0.0.1:{port}/ serves {site}", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
