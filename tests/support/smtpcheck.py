"""Reads one e-mail message with Python's own email package and prints what a
receiving mail program sees, as JSON: the header fields in order (raw and decoded),
the structure, and each part's header fields and content. Contents are given as
base64 of the decoded bytes and of the raw transfer text."""

import base64
import email
import email.header
import email.policy
import json
import sys


def decoded(value):
    return str(email.header.make_header(email.header.decode_header(value)))


def describe(part):
    raw = part.get_payload(decode=False)
    out = {
        "headers": [[k, str(v)] for k, v in part.items()],
        "content_type": part.get_content_type(),
        "params": {k: v for k, v in (part.get_params() or [])[1:]},
        "filename": part.get_filename(),
        "cte": part.get("Content-Transfer-Encoding"),
        "disposition": part.get("Content-Disposition"),
        "multipart": part.is_multipart(),
    }
    if not part.is_multipart():
        data = part.get_payload(decode=True) or b""
        out["content"] = base64.b64encode(data).decode()
        out["raw"] = base64.b64encode(raw.encode("latin-1", "replace")
                                      if isinstance(raw, str) else raw).decode()
        out["charset"] = part.get_content_charset()
    return out


def main():
    data = open(sys.argv[1], "rb").read()
    message = email.message_from_bytes(data, policy=email.policy.compat32)
    result = describe(message)
    result["decoded_headers"] = [[k, decoded(v)] for k, v in message.items()]
    result["defects"] = [type(d).__name__ for d in message.defects]
    result["boundary"] = message.get_boundary()
    result["boundary_count"] = data.count(("--%s\r\n" % message.get_boundary()).encode()) \
        if message.get_boundary() else 0
    result["parts"] = [describe(p) for p in message.get_payload()] if message.is_multipart() else []
    for p, sub in zip(result["parts"], message.get_payload() if message.is_multipart() else []):
        p["defects"] = [type(d).__name__ for d in sub.defects]
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    main()
