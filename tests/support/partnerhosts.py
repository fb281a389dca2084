"""Partner sites on several loopback hosts for the tests of runs; standard library only.

Serves HTTP on 127.0.0.2, 127.0.0.3, ... (as many as --hosts says), each on a port of
its own, and a control server on 127.0.0.1. Prints one JSON line first:
{"control": PORT, "hosts": {"127.0.0.2": PORT, ...}}. Serves until its input closes.
Every answer comes after --delay-ms milliseconds (default 0). Paths:

  /found/ID             a partner page that carries CODE
  /missing/ID           a partner page without it
  /status/N/ID          status N with a small error page
  /busy/N/ID            status N (429, 503) with "Retry-After: 1" the first time this
                        path is asked for, the page with CODE from then on
  /slow/MS/ID           the page with CODE after MS milliseconds more

The control server answers /stats with {"hosts": {HOST: {"requests": R,
"max_connections": C, "paths": {PATH: N}}}}: the requests each host has seen, the most
connections that were open to it at once, and the requests for each path; /reset
starts those counts afresh.
"""

import argparse
import http.server
import json
import socketserver
import sys
import threading
import time

CODE = '<a href="http://www.mysite.example/">My Site</a>'
FOUND = ("<html><head><title>Partner</title></head><body>\r\n<p>Our friends:</p>\r\n"
         + CODE + "\r\n</body></html>\r\n").encode("utf-8")
MISSING = b"<html><head><title>Partner</title></head><body>\r\n<p>Nothing here.</p>\r\n</body></html>\r\n"

lock = threading.Lock()
stats = {}
asked = set()


def host_stats(host):
    return stats.setdefault(host, {"requests": 0, "max_connections": 0, "open": 0, "paths": {}})


class PartnerHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, extra=None):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        for name, value in (extra or {}).items():
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        host = self.server.server_address[0]
        with lock:
            s = host_stats(host)
            s["requests"] += 1
            s["paths"][self.path] = s["paths"].get(self.path, 0) + 1
        time.sleep(self.server.delay)
        parts = [p for p in self.path.split("?")[0].split("/") if p]
        kind = parts[0] if parts else ""
        try:
            if kind == "found":
                self.send_body(200, FOUND)
            elif kind == "missing":
                self.send_body(200, MISSING)
            elif kind == "status" and len(parts) > 1:
                self.send_body(int(parts[1]), b"<html>error page</html>")
            elif kind == "busy" and len(parts) > 1:
                with lock:
                    first = (host, self.path) not in asked
                    asked.add((host, self.path))
                if first:
                    self.send_body(int(parts[1]), b"<html>busy</html>", {"Retry-After": "1"})
                else:
                    self.send_body(200, FOUND)
            elif kind == "slow" and len(parts) > 1:
                time.sleep(int(parts[1]) / 1000.0)
                self.send_body(200, FOUND)
            else:
                self.send_body(404, b"<html>no such page</html>")
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


class PartnerServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    request_queue_size = 128
    delay = 0.0

    def process_request_thread(self, request, client_address):
        host = self.server_address[0]
        with lock:
            s = host_stats(host)
            s["open"] += 1
            s["max_connections"] = max(s["max_connections"], s["open"])
        try:
            super().process_request_thread(request, client_address)
        finally:
            with lock:
                host_stats(host)["open"] -= 1

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class ControlHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        with lock:
            if self.path == "/reset":
                for s in stats.values():
                    s.update(requests=0, max_connections=s["open"], paths={})
            report = {"hosts": {h: {"requests": s["requests"], "max_connections": s["max_connections"],
                                    "paths": dict(s["paths"])}
                                for h, s in stats.items()}}
        body = json.dumps(report).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hosts", type=int, default=3)
    parser.add_argument("--delay-ms", type=int, default=0)
    options = parser.parse_args()
    ports = {}
    for i in range(options.hosts):
        host = "127.0.0.%d" % (i + 2)
        server = PartnerServer((host, 0), PartnerHandler)
        server.delay = options.delay_ms / 1000.0
        with lock:
            host_stats(host)
        ports[host] = server.server_address[1]
        serve(server)
    control = http.server.ThreadingHTTPServer(("127.0.0.1", 0), ControlHandler)
    serve(control)
    print(json.dumps({"control": control.server_address[1], "hosts": ports}), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    sys.exit(main())
