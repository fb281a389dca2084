"""Small web sites on loopback addresses for the web robot's tests; standard library only.

    robotsite.py --root FOLDER --log FILE --hosts 127.0.0.1,127.0.0.2,...

Each address gets a server on a port of its own choosing; the first line on stdout
lists them in order, "127.0.0.1:PORT 127.0.0.2:PORT ...". Host number N (from 1)
serves the folder FOLDER/hN: a path is the file of that name ("/" and "/dir/" are
index.html), and beside a file

  NAME.status   the status to answer with (200 when there is none)
  NAME.headers  further header lines ("Location: /b.html")
  NAME.type     the Content-Type (text/html; charset=utf-8 when there is none)
  NAME.delay    milliseconds to wait before answering

A missing file is a 404. In every body and header "{hN}" stands for host N's
"address:port", so that pages can link to each other's sites.

It serves until its input closes. Every request is appended to the log as a line of JSON when its answer is about to be
sent: host, path, User-Agent, the connection's number, the times the request arrived
and was answered, and how many connections to that host were open meanwhile (at most).
"""

import argparse
import json
import os
import sys
import threading
import time

import httpserver

log_lock = threading.Lock()
log_file = None
hosts = []  # "address:port", in order


def substituted(data):
    for i, host in enumerate(hosts):
        data = data.replace(("{h%d}" % (i + 1)).encode(), host.encode())
    return data


def read_or(path, default):
    if not os.path.isfile(path):
        return default
    with open(path, "rb") as f:
        return substituted(f.read()).decode("latin-1")


class Handler(httpserver.Handler):
    """The test HTTP server's handler, answering from the host's folder."""

    def setup(self):
        super().setup()
        server = self.server
        with server.lock:
            server.connections += 1
            server.next_connection += 1
            self.connection_number = server.next_connection
            server.most_open = max(server.most_open, server.connections)

    def finish(self):
        try:
            super().finish()
        finally:
            with self.server.lock:
                self.server.connections -= 1

    def file_of(self, path):
        path = path.split("?", 1)[0].split("#", 1)[0]
        if path.endswith("/"):
            path += "index.html"
        name = os.path.normpath(path.lstrip("/"))
        if name.startswith(".."):
            return None
        return os.path.join(self.server.folder, name)

    def do_GET(self):
        arrived = time.monotonic()
        server = self.server
        with server.lock:
            server.most_open = server.connections
        path = self.file_of(self.path)
        delay = int(read_or(path + ".delay", "0").strip() or "0") if path else 0
        if delay:
            time.sleep(delay / 1000.0)
        if path is None or not os.path.isfile(path):
            status, body, extra, content_type = 404, b"<html>no such page</html>", [], "text/html"
        else:
            with open(path, "rb") as f:
                body = substituted(f.read())
            status = int(read_or(path + ".status", "200").strip())
            content_type = read_or(path + ".type", "text/html; charset=utf-8").strip()
            extra = []
            for line in read_or(path + ".headers", "").splitlines():
                if ":" in line:
                    key, value = line.split(":", 1)
                    extra.append((key.strip(), value.strip()))
        with server.lock:
            most_open = server.most_open
        record = {"host": server.address, "path": self.path, "agent": self.headers.get("User-Agent", ""),
                  "connection": self.connection_number, "arrived": arrived, "answered": time.monotonic(),
                  "open": most_open}
        with log_lock:
            log_file.write(json.dumps(record) + "\n")
            log_file.flush()
        try:
            self.send_body(status, body, content_type, dict(extra))
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True


def main():
    global log_file
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--hosts", default="127.0.0.1")
    options = parser.parse_args()
    log_file = open(options.log, "a")
    servers = []
    for i, address in enumerate(options.hosts.split(",")):
        server = httpserver.Server((address, 0), Handler)
        server.folder = os.path.join(options.root, "h%d" % (i + 1))
        server.lock = threading.Lock()
        server.connections = 0
        server.next_connection = 0
        server.most_open = 0
        server.address = "%s:%d" % (address, server.server_address[1])
        hosts.append(server.address)
        servers.append(server)
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    print(" ".join(hosts), flush=True)
    sys.stdin.buffer.read()  # until the test closes our input


if __name__ == "__main__":
    sys.exit(main())
