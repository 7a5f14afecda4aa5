#!/usr/bin/env python3
"""A loopback proxy that serves fixture shops.

It answers plain proxy requests ("GET http://host/path") and CONNECT tunnels, terminating
TLS with a certificate for the fixture hosts, and serves every request from files:

    <fixtures>/<host>/<path>            the body ("/" or a path ending in "/" -> "__index")
    <fixtures>/<host>/<path>.headers    optional: extra header lines ("Name: value"); the
                                        pseudo header "X-Fixture-Delay: <seconds>" delays the
                                        answer, "X-Fixture-Status: <code>" sets the status

With FIXTURE_PROXY_DELAY_MS in the environment, every answer is held that many milliseconds
more (internet latency). The query string is not part of the file name; "connection=reset" in it makes the proxy hang up
without an answer. Anything else is a 404. Each request is
logged to stderr as "<method> <scheme>://<host><path> <seconds>", the last field the time
it arrived (seconds since the epoch, three decimals).

Usage: fixture_proxy.py <fixtures dir>[:<fixtures dir>...] <cert.pem> <key.pem> <port file>
                        [<answer log>]
A file is looked for in each fixtures folder in turn; the first that has it serves it.
The chosen port is written to <port file> once the proxy listens. With <answer log>, each
answer is also added there as one tab-separated line once it was sent: method, address,
status, body bytes sent, the request's User-Agent.
"""
import http.server
import mimetypes
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse

FIXTURE_ROOTS, CERT, KEY, PORT_FILE = sys.argv[1:5]
ANSWER_LOG = sys.argv[5] if len(sys.argv) > 5 else None
EXTRA_DELAY = float(os.environ.get("FIXTURE_PROXY_DELAY_MS", "0") or 0) / 1000
answer_log_lock = threading.Lock()
FIXTURE_ROOTS = [root for root in FIXTURE_ROOTS.split(":") if root]

TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "application/javascript; charset=utf-8",
    ".json": "application/json; charset=utf-8",
    ".jpg": "image/jpeg",
    ".png": "image/png",
    ".mp4": "video/mp4",
    ".ts": "video/mp2t",
    ".m3u8": "application/vnd.apple.mpegurl",
}

tls_context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
tls_context.load_cert_chain(CERT, KEY)


def log_answer(handler, host, path, status, sent):
    if not ANSWER_LOG:
        return
    agent = (handler.headers.get("User-Agent") or "").replace("\t", " ")
    line = "%s\t%s://%s%s\t%d\t%d\t%s\n" % (handler.command, handler.scheme, host, path, status,
                                            sent, agent)
    with answer_log_lock:
        with open(ANSWER_LOG, "a", encoding="utf-8") as f:
            f.write(line)


def fixture_file(host, path):
    path = urllib.parse.urlsplit(path).path or "/"
    if path.endswith("/"):
        path += "__index"
    for fixtures in FIXTURE_ROOTS:
        full = os.path.normpath(os.path.join(fixtures, host, path.lstrip("/")))
        root = os.path.normpath(os.path.join(fixtures, host))
        if full.startswith(root + os.sep) and os.path.isfile(full):
            return full
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # An answer's head and body leave in separate writes: without this, the body of a small
    # answer waits for the client's delayed acknowledgement of the head (about 40 ms).
    disable_nagle_algorithm = True
    scheme = "http"
    tunnel_host = None

    def log_message(self, fmt, *args):  # requests are logged by serve()
        pass

    def do_CONNECT(self):
        host = self.path.split(":")[0]
        self.send_response(200, "Connection established")
        self.end_headers()
        try:
            tls = tls_context.wrap_socket(self.connection, server_side=True)
        except (ssl.SSLError, OSError):
            self.close_connection = True
            return
        inner = type("TunnelHandler", (Handler,), {"scheme": "https", "tunnel_host": host})
        try:
            inner(tls, self.client_address, self.server)
        except (ssl.SSLError, OSError):
            pass
        self.close_connection = True

    def do_GET(self):
        self.serve(send_body=True)

    def do_HEAD(self):
        self.serve(send_body=False)

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or 0)
        if length:
            self.rfile.read(length)
        self.serve(send_body=True)

    def serve(self, send_body):
        if self.tunnel_host:
            host, path = self.tunnel_host, self.path
        else:
            parts = urllib.parse.urlsplit(self.path)
            host = parts.hostname or self.headers.get("Host", "").split(":")[0]
            path = parts.path + ("?" + parts.query if parts.query else "")
        sys.stderr.write("%s %s://%s%s %.3f\n" % (self.command, self.scheme, host, path, time.time()))
        # "connection=reset" in the query: the server hangs up without an answer, so the
        # browser's load of the page fails.
        if "connection=reset" in urllib.parse.urlsplit(path).query:
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        sys.stderr.flush()
        if EXTRA_DELAY:
            time.sleep(EXTRA_DELAY)
        full = fixture_file(host, path)
        if full is None:
            body = b"not found"
            self.send_response(404)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if send_body:
                self.wfile.write(body)
            log_answer(self, host, path, 404, len(body) if send_body else 0)
            return
        status, headers, delay = 200, [], 0.0
        ext = os.path.splitext(full)[1]
        content_type = TYPES.get(ext) or mimetypes.guess_type(full)[0] or "application/octet-stream"
        if os.path.isfile(full + ".headers"):
            with open(full + ".headers", encoding="utf-8") as f:
                for line in f:
                    if ":" not in line:
                        continue
                    name, value = line.split(":", 1)
                    name, value = name.strip(), value.strip()
                    if name.lower() == "x-fixture-delay":
                        delay = float(value)
                    elif name.lower() == "x-fixture-status":
                        status = int(value)
                    elif name.lower() == "content-type":
                        content_type = value
                    else:
                        headers.append((name, value))
        with open(full, "rb") as f:
            body = f.read()
        if delay:
            time.sleep(delay)
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Access-Control-Allow-Origin", "*")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        sent = 0
        if send_body:
            try:
                self.wfile.write(body)
                sent = len(body)
            except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
                self.close_connection = True
        log_answer(self, host, path, status, sent)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    with open(PORT_FILE + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.rename(PORT_FILE + ".tmp", PORT_FILE)
    server.serve_forever()


if __name__ == "__main__":
    main()
