"""A stand-in print scheduler on loopback for the tests that tell a missing queue from a print
service that does not answer.

usage: scheduler_stub.py empty|mute|hang
Binds 127.0.0.1 on a free port, prints the port on the first line of stdout and serves until
killed. "empty" answers every IPP request as a scheduler without queues does (the printer list
and the default printer: not found; anything else: successful); "mute" takes each connection and
closes it without a word; "hang" takes each connection and keeps it open without a word, as a
scheduler that stopped working does.
"""
import http.server
import socket
import struct
import sys

CUPS_GET_DEFAULT = 0x4001
CUPS_GET_PRINTERS = 0x4002
SUCCESSFUL_OK = 0x0000
CLIENT_ERROR_NOT_FOUND = 0x0406


def attribute(tag, name, value):
    name, value = name.encode(), value.encode()
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value


class Scheduler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_POST(self):
        request = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        operation, request_id = struct.unpack(">HI", request[2:8])
        status = (CLIENT_ERROR_NOT_FOUND if operation in (CUPS_GET_DEFAULT, CUPS_GET_PRINTERS)
                  else SUCCESSFUL_OK)
        body = (struct.pack(">BBHI", 2, 0, status, request_id) + b"\x01" +
                attribute(0x47, "attributes-charset", "utf-8") +
                attribute(0x48, "attributes-natural-language", "en") + b"\x03")
        self.send_response(200)
        self.send_header("Content-Type", "application/ipp")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


def silent(keep_open):
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    kept = []
    while True:
        connection, _ = listener.accept()
        if keep_open:
            kept.append(connection)
        else:
            connection.close()


if sys.argv[1] in ("mute", "hang"):
    silent(keep_open=sys.argv[1] == "hang")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Scheduler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
