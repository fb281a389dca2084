"""A real POP3 server for the tests, on 127.0.0.1 and a free port.

Prints the port on the first line of its output, then serves until stdin closes.
The mailbox is the folder given: manifest.json lists the messages in order, each
{"uidl": ..., "file": ..., "list_size": optional size LIST reports}. It is read at
the start of every session, so a test can add messages between sessions.

--tls pop3s speaks TLS from the first byte, --tls stls offers STLS, --tls none
offers neither. Every command is appended to events.log as one JSON line with
whether the session was inside TLS; PASS is recorded without its argument. DELE
takes effect at QUIT, as RFC 1939 says: the message leaves the manifest then.
--stall-retr N sends half of message N, logs "STALL" and then sends nothing more.
--apop puts a timestamp into the greeting and takes APOP (RFC 1939) beside USER/PASS.
"""

import argparse
import hashlib
import json
import os
import socket
import socketserver
import ssl
import sys
import threading

LOCK = threading.Lock()


def log(folder, event):
    with LOCK:
        with open(os.path.join(folder, "events.log"), "a") as f:
            f.write(json.dumps(event) + "\n")


def read_manifest(folder):
    with LOCK:
        with open(os.path.join(folder, "manifest.json")) as f:
            return json.load(f)


def write_manifest(folder, manifest):
    with LOCK:
        path = os.path.join(folder, "manifest.json")
        with open(path + ".new", "w") as f:
            json.dump(manifest, f)
        os.replace(path + ".new", path)


def stuffed(data):
    """The message as RETR sends it: CR LF line ends, leading dots doubled."""
    lines = data.replace(b"\r\n", b"\n").split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    out = []
    for line in lines:
        out.append(b"." + line if line.startswith(b".") else line)
    return b"\r\n".join(out) + b"\r\n"


class Session(socketserver.StreamRequestHandler):
    def setup(self):
        super().setup()
        self.tls = False

    def send(self, line):
        self.wfile.write(line.encode() + b"\r\n")
        self.wfile.flush()

    def handle(self):
        args = self.server.args
        if args.tls == "pop3s":
            if not self.start_tls():
                return
        greeting = "+OK Quillox test POP3 server ready"
        timestamp = "<%d.%d@pop.test>" % (os.getpid(), id(self))
        self.send(greeting + " " + timestamp if args.apop else greeting)
        manifest = read_manifest(args.mailbox)
        deleted = set()
        user = None
        authenticated = False
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.decode("latin-1").rstrip("\r\n")
            verb, _, argument = line.partition(" ")
            verb = verb.upper()
            event = {"cmd": verb, "tls": self.tls}
            if verb != "PASS":
                event["arg"] = argument
            log(args.mailbox, event)
            if verb == "CAPA":
                self.send("+OK Capability list follows")
                for capability in ["USER", "UIDL", "TOP"]:
                    self.send(capability)
                if args.tls == "stls" and not self.tls:
                    self.send("STLS")
                self.send(".")
            elif verb == "STLS" and args.tls == "stls" and not self.tls:
                self.send("+OK Begin TLS negotiation")
                if not self.start_tls():
                    return
            elif verb == "USER":
                user = argument
                self.send("+OK")
            elif verb == "APOP" and args.apop:
                name, _, digest = argument.partition(" ")
                expected = hashlib.md5((timestamp + args.password).encode()).hexdigest()
                if name == args.user and digest == expected:
                    authenticated = True
                    self.send("+OK Logged in")
                else:
                    self.send("-ERR Authentication failed")
            elif verb == "PASS":
                if user == args.user and argument == args.password:
                    authenticated = True
                    self.send("+OK Logged in")
                else:
                    self.send("-ERR Authentication failed")
            elif verb == "QUIT":
                if authenticated and deleted:
                    gone = {m["uidl"] for i, m in enumerate(manifest, 1) if i in deleted}
                    current = read_manifest(args.mailbox)
                    write_manifest(args.mailbox, [m for m in current if m["uidl"] not in gone])
                self.send("+OK Bye")
                return
            elif not authenticated:
                self.send("-ERR Not logged in")
            elif verb == "STAT":
                live = [m for i, m in enumerate(manifest, 1) if i not in deleted]
                self.send("+OK %d %d" % (len(live), sum(self.size(m) for m in live)))
            elif verb == "LIST" and not argument:
                self.send("+OK")
                for i, message in enumerate(manifest, 1):
                    if i not in deleted:
                        self.send("%d %d" % (i, self.size(message)))
                self.send(".")
            elif verb == "UIDL" and not argument:
                self.send("+OK")
                for i, message in enumerate(manifest, 1):
                    if i not in deleted:
                        self.send("%d %s" % (i, message["uidl"]))
                self.send(".")
            elif verb in ("RETR", "DELE", "LIST", "UIDL"):
                number = int(argument) if argument.isdigit() else 0
                if number < 1 or number > len(manifest) or number in deleted:
                    self.send("-ERR No such message")
                elif verb == "DELE":
                    deleted.add(number)
                    self.send("+OK Marked to be deleted")
                elif verb == "RETR":
                    self.retrieve(number, manifest[number - 1])
                else:
                    self.send("-ERR Only the whole list is served here")
            elif verb == "NOOP":
                self.send("+OK")
            elif verb == "RSET":
                deleted.clear()
                self.send("+OK")
            else:
                self.send("-ERR Unknown command")

    def size(self, message):
        if "list_size" in message:
            return message["list_size"]
        return len(stuffed(self.body(message)))

    def body(self, message):
        with open(os.path.join(self.server.args.mailbox, message["file"]), "rb") as f:
            return f.read()

    def retrieve(self, number, message):
        data = stuffed(self.body(message))
        self.wfile.write(b"+OK message follows\r\n")
        if self.server.args.stall_retr == number:
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            log(self.server.args.mailbox, {"cmd": "STALL", "tls": self.tls})
            # Nothing more until the client goes away.
            while self.connection.recv(4096):
                pass
            return
        self.wfile.write(data + b".\r\n")
        self.wfile.flush()

    def start_tls(self):
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(self.server.args.cert, self.server.args.key)
        try:
            self.connection = context.wrap_socket(self.connection, server_side=True)
        except (ssl.SSLError, OSError):
            return False
        self.tls = True
        self.rfile = self.connection.makefile("rb")
        self.wfile = self.connection.makefile("wb")
        return True


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mailbox", required=True)
    parser.add_argument("--tls", choices=["pop3s", "stls", "none"], default="stls")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user", default="webmaster")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--stall-retr", type=int, default=0)
    parser.add_argument("--apop", action="store_true")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Session)
    server.args = args
    print(server.server_address[1], flush=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
