"""A small HTTP(S) server on 127.0.0.1 for the transfer tests; Python standard library only.

Binds port 0 and prints the port as its first line on stdout. With --cert and --key it
speaks HTTPS. With --hosts N it also listens on 127.0.0.2 ... 127.0.0.(N+1), on the same
port, and counts the connections open on each address (a host). Any scenario answers
after M ms with the query wait=M, or with --wait M when the query has none. Scenarios by
path:

  /page?ms=M            a short UTF-8 HTML page, after M ms (default at once)
  /big?size=N           N bytes of the pattern of bigPatternByte() (default 20000)
  /status/N             status N with its standard reason phrase and a small error page
  /found/ID             a partner page that carries PARTNER_CODE (ID tells partners apart)
  /missing/ID           a partner page without it
  /busy/N/ID            status N (429, 503) with "Retry-After: 1" the first time the path
                        is asked for, /found's page from then on
  /redirect/N           N redirects (odd N: 301, even N: 302), then /page
  /moved?status=N&to=U  status N (default 302) with a small body, and Location U when given
  /gzip                 a page sent with Content-Encoding: gzip
  /latin1               a page declared ISO-8859-1 in the header
  /meta                 a page that declares windows-1252 only in a <meta> tag
  /nul                  a page with NUL bytes inside
  /slow?ms=M&parts=P    /big's pattern in P parts of 1000 bytes, M ms apart
  /hang                 reads the request and never answers
  /cutoff               promises 10000 bytes, sends 100 and closes
  /huge?gzip=1          17 MiB of text, optionally gzip-encoded
  /headers              the request's header lines as the body
  /echo/...             the request's target (path and query, as sent) as the body
  /peer                 the client's port, to show that a connection was reused
  /count?path=P         how many requests for P (path and query) came so far
  /count?busiest=1      the most requests held back by their wait at once over every
                        host, robots.txt and these questions aside (the pages a client
                        had in flight)
  /files/NAME           the file NAME of the --root folder, with the Content-Type held
                        in NAME.type (text/html when there is none) and further header
                        lines in NAME.headers; 404 when missing
  /hops?to=P&n=N        N redirects (302, default 1), then to the path P
  /robots.txt           the file robots.txt of the --root folder, with the status held
                        in robots.txt.status (200 when there is none); 404 when missing
  /connections          per listening address a line "address most open": the most
                        connections it had open at once, and how many are open now
  /connections?reset=1  the same, then the most becomes what is open now
"""

import argparse
import collections
import gzip
import os
import http.server
import socket
import socketserver
import ssl
import sys
import threading
import time
from urllib.parse import parse_qs, urlsplit

PAGE = "<html><head><title>Partner</title></head><body>\r\n" \
       "<a href=\"http://127.0.0.1/\">Quillox Partner</a> M\u00fcller\r\n</body></html>\r\n"
PARTNER_CODE = "<a href=\"http://www.mysite.example/\">My Site</a>"
PARTNER_FOUND = "<html><head><title>Partner</title></head><body>\r\n<p>Our friends:</p>\r\n" \
                + PARTNER_CODE + "\r\n</body></html>\r\n"
PARTNER_MISSING = "<html><head><title>Partner</title></head><body>\r\n<p>Nothing here.</p>\r\n" \
                  "</body></html>\r\n"


def big_pattern(size):
    """Byte i is a letter, with CR LF closing every line of 100 bytes."""
    out = bytearray(size)
    for i in range(size):
        r = i % 100
        out[i] = 13 if r == 98 else 10 if r == 99 else 97 + i % 26
    return bytes(out)


class Connections:
    """The connections open on each listening address, and the most it had at once.

    A connection counts as closed as soon as its client has closed it, even before its
    handler has noticed: a client that closes one connection and then opens another has
    its close in the socket before the new connection can be accepted.
    """

    def __init__(self):
        self.lock = threading.Lock()
        self.open = collections.defaultdict(set)
        self.most = collections.Counter()

    @staticmethod
    def hung_up(sock):
        try:
            return sock.recv(1, socket.MSG_PEEK | socket.MSG_DONTWAIT) == b""
        except (BlockingIOError, ValueError):  # nothing to read; a TLS socket
            return False
        except OSError:
            return True

    def opened(self, address, sock):
        with self.lock:
            live = {s for s in self.open[address] if not self.hung_up(s)}
            live.add(sock)
            self.open[address] = live
            self.most[address] = max(self.most[address], len(live))

    def closed(self, address, sock):
        with self.lock:
            self.open[address].discard(sock)

    def report(self, reset):
        with self.lock:
            lines = []
            for address in sorted(set(self.open) | set(self.most)):
                live = {s for s in self.open[address] if not self.hung_up(s)}
                self.open[address] = live
                lines.append("%s %d %d\n" % (address, self.most[address], len(live)))
                if reset:
                    self.most[address] = len(live)
            return "".join(lines)


CONNECTIONS = Connections()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # Every write goes out at once: no answer waits for the client's delayed ACK.
    disable_nagle_algorithm = True
    counts = collections.Counter()
    counts_lock = threading.Lock()
    waiting = 0  # requests held back by their wait now, robots.txt aside
    busiest = 0  # the most of them at once

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="text/html; charset=utf-8", extra=None):
        if status in (204, 304):  # never a body: one would be read as the next answer
            body = b""
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        parts = [p for p in url.path.split("/") if p]
        name = parts[0] if parts else ""
        route = getattr(self, "serve_" + name.replace(".", "_"), None)
        if name not in ("count", "connections"):  # the questions about the others
            self.wait_as_asked(name, query)
        try:
            if route is None:
                self.send_body(404, b"no such scenario")
            else:
                route(parts[1:], query)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def wait_as_asked(self, name, query):
        """Counts the request and holds its answer back by the server's or its own wait.

        The requests held back at once (robots.txt aside) are the pages a client had in
        flight: counted before the answer starts, so that a client asking for its next
        page as soon as the last byte came never overlaps with the one before.
        """
        page = name != "robots.txt"
        with Handler.counts_lock:
            Handler.counts[self.path] += 1
            if page:
                Handler.waiting += 1
                Handler.busiest = max(Handler.busiest, Handler.waiting)
        time.sleep(int(query.get("wait", self.server.wait)) / 1000.0)
        if page:
            with Handler.counts_lock:
                Handler.waiting -= 1

    def serve_page(self, args, query):
        time.sleep(int(query.get("ms", "0")) / 1000.0)
        self.send_body(200, PAGE.encode("utf-8"))

    def serve_connections(self, args, query):
        self.send_body(200, CONNECTIONS.report(query.get("reset") == "1").encode(), "text/plain")

    def serve_count(self, args, query):
        with Handler.counts_lock:
            if query.get("busiest") == "1":
                count = Handler.busiest
            else:
                count = Handler.counts[query.get("path", "")]
        self.send_body(200, str(count).encode(), "text/plain")

    def serve_big(self, args, query):
        self.send_body(200, big_pattern(int(query.get("size", "20000"))), "text/plain")

    def serve_status(self, args, query):
        code = int(args[0])
        self.send_body(code, ("<html>error page %d</html>" % code).encode())

    def serve_found(self, args, query):
        self.send_body(200, PARTNER_FOUND.encode("utf-8"))

    def serve_missing(self, args, query):
        self.send_body(200, PARTNER_MISSING.encode("utf-8"))

    def serve_busy(self, args, query):
        with Handler.counts_lock:
            first = Handler.counts[self.path] == 1
        if first:
            self.send_body(int(args[0]), b"<html>busy</html>", extra={"Retry-After": "1"})
        else:
            self.serve_found(args, query)

    def serve_redirect(self, args, query):
        left = int(args[0])
        if left == 0:
            return self.serve_page([], query)
        self.send_body(301 if left % 2 else 302, b"moved", extra={"Location": "/redirect/%d" % (left - 1)})

    def serve_moved(self, args, query):
        location = {"Location": query["to"]} if "to" in query else None
        self.send_body(int(query.get("status", "302")), b"<a href=\"/page\">moved</a>", extra=location)

    def serve_gzip(self, args, query):
        body = gzip.compress(("gzip " + PAGE).encode("utf-8"))
        self.send_body(200, body, extra={"Content-Encoding": "gzip"})

    def serve_latin1(self, args, query):
        self.send_body(200, b"caf\xe9 \x80 price", "text/html; charset=ISO-8859-1")

    def serve_meta(self, args, query):
        body = b'<html><head><meta charset="windows-1252"></head><body>\x93q\x94</body></html>'
        self.send_body(200, body, "text/html")

    def serve_nul(self, args, query):
        self.send_body(200, b"before\x00after", "text/plain")

    def serve_slow(self, args, query):
        delay = int(query.get("ms", "200")) / 1000.0
        count = int(query.get("parts", "10"))
        body = big_pattern(1000 * count)
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        for i in range(count):
            self.wfile.write(body[i * 1000:(i + 1) * 1000])
            self.wfile.flush()
            time.sleep(delay)

    def serve_hang(self, args, query):
        while True:
            time.sleep(3600)

    def serve_cutoff(self, args, query):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", "10000")
        self.end_headers()
        self.wfile.write(b"x" * 100)
        self.wfile.flush()
        self.close_connection = True

    def serve_huge(self, args, query):
        size = 17 * 1024 * 1024
        block = (b"0123456789abcdef" * 4096)
        if query.get("gzip") == "1":
            body = gzip.compress(block * (size // len(block)))
            return self.send_body(200, body, "text/plain", {"Content-Encoding": "gzip"})
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(size))
        self.end_headers()
        for _ in range(size // len(block)):
            self.wfile.write(block)

    def serve_echo(self, args, query):
        self.send_body(200, self.path.encode("latin-1"), "text/plain")

    def serve_headers(self, args, query):
        self.send_body(200, str(self.headers).encode("latin-1"), "text/plain")

    def serve_peer(self, args, query):
        self.send_body(200, str(self.client_address[1]).encode(), "text/plain")

    def root_file(self, name):
        path = os.path.join(self.server.root or "", name)
        return path if name and self.server.root and os.path.isfile(path) else None

    @staticmethod
    def read_text(path, default):
        if not os.path.isfile(path):
            return default
        with open(path, "rb") as f:
            return f.read().decode("latin-1")

    def serve_files(self, args, query):
        path = self.root_file(os.path.basename(args[0]) if args else "")
        if path is None:
            return self.send_body(404, b"no such file")
        content_type = self.read_text(path + ".type", "text/html").strip()
        extra = []
        for line in self.read_text(path + ".headers", "").splitlines():
            if ":" in line:
                key, value = line.split(":", 1)
                extra.append((key.strip(), value.strip()))
        with open(path, "rb") as f:
            body = f.read()
        self.send_response(200)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for key, value in extra:
            self.send_header(key, value)
        self.end_headers()
        self.wfile.write(body)

    def serve_hops(self, args, query):
        hops = int(query.get("n", "1"))
        to = query.get("to", "/page")
        location = to if hops <= 1 else "/hops?n=%d&to=%s" % (hops - 1, to)
        self.send_body(302, b"moved", extra={"Location": location})

    def serve_robots_txt(self, args, query):
        path = self.root_file("robots.txt")
        if path is None:
            return self.send_body(404, b"no robots.txt", "text/plain")
        status = int(self.read_text(path + ".status", "200").strip())
        with open(path, "rb") as f:
            self.send_body(status, f.read(), "text/plain")


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    root = None
    wait = 0

    def get_request(self):
        request, client = super().get_request()
        CONNECTIONS.opened(self.server_address[0], request)
        return request, client

    def shutdown_request(self, request):
        CONNECTIONS.closed(self.server_address[0], request)
        super().shutdown_request(request)

    def handle_error(self, request, client_address):
        # Clients that hang up early (cancelled or timed-out requests) are expected.
        if not isinstance(sys.exc_info()[1], (ConnectionError, ssl.SSLError)):
            super().handle_error(request, client_address)


def listen(addresses, options):
    """Servers on every address, all on the port the first one was given."""
    for _ in range(20):
        servers = [Server((addresses[0], 0), Handler)]
        port = servers[0].server_address[1]
        try:
            for address in addresses[1:]:
                servers.append(Server((address, port), Handler))
            return servers
        except OSError:  # the port is taken on one of the others: another try
            for server in servers:
                server.server_close()
    sys.exit("no port free on every address")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--root")
    parser.add_argument("--hosts", type=int, default=0)
    parser.add_argument("--wait", type=int, default=0)
    options = parser.parse_args()
    addresses = ["127.0.0.1"] + ["127.0.0.%d" % (2 + i) for i in range(options.hosts)]
    servers = listen(addresses, options)
    for server in servers:
        server.root = options.root
        server.wait = options.wait
        if options.cert:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(options.cert, options.key)
            server.socket = context.wrap_socket(server.socket, server_side=True)
    for server in servers[1:]:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(servers[0].server_address[1], flush=True)
    servers[0].serve_forever()


if __name__ == "__main__":
    sys.exit(main())
