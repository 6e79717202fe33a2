"""A stand-in print scheduler on loopback for the tests that tell a missing queue from a print
service that does not answer.

usage: scheduler_stub.py empty|mute|hang|hold|stall [log]
Binds 127.0.0.1 on a free port, prints the port on the first line of stdout and serves until
killed. "empty" answers every IPP request as a scheduler without queues does (the printer list
and the default printer: not found; anything else: successful); "mute" takes each connection and
closes it without a word; "hang" takes each connection and keeps it open without a word, as a
scheduler that stopped working does; "hold" answers as a scheduler with the one queue
VelmoraHeld, makes job 7 of each job asked for, takes the job's document whole and then holds it
and every question about it without an answer, as a scheduler that stopped working on the job;
once cancelled, the job is said to be so; "stall" is "hold" that leaves the Cancel-Job without an
answer too, as a scheduler that stopped working once it had the whole job. Each Create-Job and
Cancel-Job is written as a line ("create-job", "cancel-job 7") into the file log. After SIGUSR1
every request is answered a few seconds late, as by a scheduler at work, and written into the log
as "asked" when it comes and as "answered" once answered; after SIGUSR2 at once again.
"""
import http.server
import signal
import socket
import struct
import sys
import threading
import time

CREATE_JOB = 0x0005
SEND_DOCUMENT = 0x0006
CANCEL_JOB = 0x0008
GET_JOB_ATTRIBUTES = 0x0009
CUPS_GET_DEFAULT = 0x4001
CUPS_GET_PRINTERS = 0x4002
SUCCESSFUL_OK = 0x0000
CLIENT_ERROR_NOT_FOUND = 0x0406
HELD_QUEUE = "VelmoraHeld"
HELD_JOB = 7
JOB_PENDING_HELD = 4
JOB_CANCELED = 7
cancelled = threading.Event()
# Within the print client's bound of a question, well beyond the time a click takes.
LATE_ANSWER_SECONDS = 4
late = threading.Event()
signal.signal(signal.SIGUSR1, lambda *_: late.set())
signal.signal(signal.SIGUSR2, lambda *_: late.clear())


def attribute(tag, name, value):
    name = name.encode()
    value = value.encode() if isinstance(value, str) else value
    return struct.pack(">BH", tag, len(name)) + name + struct.pack(">H", len(value)) + value


def integer(tag, name, number):
    return attribute(tag, name, struct.pack(">i", number))


def held_queue(port):
    return (b"\x04" + attribute(0x42, "printer-name", HELD_QUEUE) +
            attribute(0x45, "printer-uri-supported",
                      "ipp://127.0.0.1:%d/printers/%s" % (port, HELD_QUEUE)) +
            integer(0x23, "printer-type", 0x100c) + integer(0x23, "printer-state", 3) +
            attribute(0x22, "printer-is-accepting-jobs", b"\x01"))


def held_job():
    state = JOB_CANCELED if cancelled.is_set() else JOB_PENDING_HELD
    return b"\x02" + integer(0x21, "job-id", HELD_JOB) + integer(0x23, "job-state", state)


def operation_integer(request, wanted):
    """The first integer attribute of this name in an IPP request; None without one."""
    at = 8
    while at < len(request):
        tag = request[at]
        at += 1
        if tag < 0x10:
            if tag == 0x03:
                return None
            continue
        name_length = struct.unpack(">H", request[at:at + 2])[0]
        name = request[at + 2:at + 2 + name_length].decode(errors="replace")
        at += 2 + name_length
        value_length = struct.unpack(">H", request[at:at + 2])[0]
        value = request[at + 2:at + 2 + value_length]
        at += 2 + value_length
        if name == wanted and value_length == 4:
            return struct.unpack(">i", value)[0]
    return None


class Scheduler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() != "chunked":
            return self.rfile.read(int(self.headers.get("Content-Length", "0")))
        body = b""
        while True:
            size = int(self.rfile.readline().split(b";")[0], 16)
            body += self.rfile.read(size)
            self.rfile.readline()
            if size == 0:
                return body

    def note(self, line):
        if len(sys.argv) > 2:
            with open(sys.argv[2], "a") as log:
                log.write(line + "\n")

    def answer_held(self, operation, request):
        """The status and the groups after the operation group, as the held queue's scheduler."""
        if operation in (CUPS_GET_DEFAULT, CUPS_GET_PRINTERS) or operation < 0x4000:
            groups = held_queue(self.server.server_address[1])
        else:
            groups = b""
        if operation == CREATE_JOB:
            self.note("create-job")
            groups = held_job()
        elif operation == SEND_DOCUMENT:
            threading.Event().wait()
        elif operation == GET_JOB_ATTRIBUTES:
            if not cancelled.is_set():
                threading.Event().wait()
            groups = held_job()
        elif operation == CANCEL_JOB:
            self.note("cancel-job %s" % operation_integer(request, "job-id"))
            if MODE == "stall":
                threading.Event().wait()
            cancelled.set()
            groups = b""
        return SUCCESSFUL_OK, groups

    def do_GET(self):
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_POST(self):
        request = self.read_body()
        answer_late = late.is_set()
        if answer_late:
            self.note("asked")
            time.sleep(LATE_ANSWER_SECONDS)
        operation, request_id = struct.unpack(">HI", request[2:8])
        if MODE in ("hold", "stall"):
            status, groups = self.answer_held(operation, request)
        else:
            status = (CLIENT_ERROR_NOT_FOUND if operation in (CUPS_GET_DEFAULT, CUPS_GET_PRINTERS)
                      else SUCCESSFUL_OK)
            groups = b""
        body = (struct.pack(">BBHI", 2, 0, status, request_id) + b"\x01" +
                attribute(0x47, "attributes-charset", "utf-8") +
                attribute(0x48, "attributes-natural-language", "en") + groups + b"\x03")
        self.send_response(200)
        self.send_header("Content-Type", "application/ipp")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        if answer_late:
            self.note("answered")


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


MODE = sys.argv[1]
if MODE in ("mute", "hang"):
    silent(keep_open=MODE == "hang")
server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Scheduler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
