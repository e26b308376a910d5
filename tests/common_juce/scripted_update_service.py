#!/usr/bin/env python3
"""A stand-in for the update service with scripted replies, on 127.0.0.1 only.

Prints its port on the first line of stdout. Every request is appended to the record file given
as the first argument, one JSON object per line (method, path, headers, body in base64), before
the reply is sent. The reply is chosen by the path: "/ping" gives the "newer" reply,
"/<scenario>/ping" the named one.
"""
import base64
import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SITE = "https://www.kestrova-dsp.test"


def reply_json(**fields):
    return json.dumps(fields).encode()


NEWER = reply_json(latest_version="3.2.0", update_url=SITE + "/download/3.2.0")

# scenario -> (status, extra headers, body, declared length or None)
SCENARIOS = {
    "newer": (200, {}, NEWER, None),
    "equal": (200, {}, reply_json(latest_version="3.1.0", update_url=SITE + "/x"), None),
    "padded": (200, {}, reply_json(latest_version="  3.2.0 \n", update_url=" " + SITE + "/d \t"), None),
    "numeric": (200, {}, b'{"latest_version": 4, "update_url": ["not", "text"]}', None),
    "foreignurl": (200, {}, reply_json(latest_version="3.2.0", update_url="https://evil.test/x"), None),
    "noversion": (200, {}, reply_json(update_url=SITE + "/x"), None),
    "array": (200, {}, b'["3.2.0"]', None),
    "notjson": (200, {}, b"latest_version=3.2.0", None),
    "created": (201, {}, NEWER, None),
    "notfound": (404, {}, NEWER, None),
    "unauthorized": (401, {}, NEWER, None),
    "servererror": (500, {}, NEWER, None),
    "redirect": (302, {"Location": "/newer/ping"}, b"", None),
    "truncated": (200, {}, NEWER, len(NEWER) + 100),
    "oversized": (200, {}, NEWER[:-1] + b', "padding": "' + b"x" * (2 * 1024 * 1024) + b'"}', None),
    "nested": (200, {}, NEWER[:-1] + b', "deep": ' + b"[" * 200000 + b"]" * 200000 + b"}", None),
}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length) if length > 0 else b""
        record = {
            "method": self.command,
            "path": self.path,
            "headers": [[k, v] for k, v in self.headers.items()],
            "body": base64.b64encode(body).decode(),
        }
        with open(sys.argv[1], "a") as f:
            f.write(json.dumps(record) + "\n")

        parts = self.path.strip("/").split("/")
        scenario = parts[0] if len(parts) == 2 else "newer"

        if scenario == "silent":
            time.sleep(3600)
            return

        status, headers, payload, declared = SCENARIOS[scenario]
        self.send_response(status)
        for key, value in headers.items():
            self.send_header(key, value)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(declared if declared is not None else len(payload)))
        self.end_headers()
        self.wfile.write(payload)
        self.wfile.flush()
        if declared is not None:
            self.close_connection = True

    do_GET = handle_any
    do_POST = handle_any


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
