"""A real SMTP server for the tests: aiosmtpd on 127.0.0.1, a free port.

Prints the port on the first line of its output, then serves until stdin closes.
Every message received is written to the output folder as <n>.eml (the data exactly
as received) and <n>.json (envelope, TLS and login of the session). Every AUTH
attempt is appended to auth.log with whether the session was inside TLS.
"""

import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
import warnings

from aiosmtpd.smtp import SMTP, AuthResult


class Recorder:
    def __init__(self, folder, reject_prefix):
        self.folder = folder
        self.reject_prefix = reject_prefix
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.reject_prefix and address.startswith(self.reject_prefix):
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content)
        info = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "login": session.auth_data if session.authenticated else "",
        }
        with open(base + ".json", "w") as f:
            json.dump(info, f)
        os.rename(base + ".eml.part", base + ".eml")
        return "250 Message accepted"


def make_authenticator(folder, user, password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        with open(os.path.join(folder, "auth.log"), "a") as f:
            f.write("%s tls=%d\n" % (mechanism, session.ssl is not None))
        login = getattr(auth_data, "login", b"") or b""
        secret = getattr(auth_data, "password", b"") or b""
        if login.decode() == user and secret.decode() == password:
            return AuthResult(success=True, auth_data=user)
        # handled=False: aiosmtpd itself answers 535.
        return AuthResult(success=False, handled=False)
    return authenticator


async def serve(args):
    tls = None
    if args.cert:
        tls = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls.load_cert_chain(args.cert, args.key)
    recorder = Recorder(args.out, args.reject_prefix)
    user, _, password = (args.auth or "").partition(":")

    def factory():
        return SMTP(recorder, decode_data=False, hostname="smtp.test",
                    tls_context=tls, require_starttls=False,
                    auth_required=bool(args.auth),
                    auth_require_tls=not args.auth_over_plain,
                    authenticator=make_authenticator(args.out, user, password) if args.auth else None)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, host="127.0.0.1", port=0)
    print(server.sockets[0].getsockname()[1], flush=True)
    reader = asyncio.StreamReader()
    await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(reader), sys.stdin)
    while await reader.read(1024):
        pass
    server.close()


def main():
    # A refused handshake or login is part of a test, not news.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)
    warnings.simplefilter("ignore")
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--auth", help="user:password that the server requires")
    parser.add_argument("--auth-over-plain", action="store_true",
                        help="offer AUTH before STARTTLS as well")
    parser.add_argument("--reject-prefix", help="recipients starting with this are refused")
    asyncio.run(serve(parser.parse_args()))


if __name__ == "__main__":
    main()
