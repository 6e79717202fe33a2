"""A slow link to a print scheduler on loopback, for the tests of a job handed over through it.

usage: slow_link.py port bytes_per_second [seconds] [--takes-at-once] [--hold-answers SECONDS]
                    [--log FILE]
Binds 127.0.0.1 on a free port, prints that port on the first line of stdout, and forwards each
connection to 127.0.0.1:port: towards the scheduler at most bytes_per_second (0: as fast as it
goes), back at once. Its receive buffer is kept small, so that bytes not yet forwarded wait in
the sender's send queue as they do before a slow network link. A test stops the link by stopping
this process (SIGSTOP). Ends by itself after seconds (default 120).

--takes-at-once: the link takes each connection's bytes as fast as the sender writes them and
keeps them until they are forwarded, as a tunnel or a proxy with ordinary buffers does: the
sender's send queue empties long before the scheduler has the bytes.
--hold-answers SECONDS: the scheduler's answer to each Send-Document is held that long before it
is forwarded (the scheduler has the document and goes on with the job meanwhile).
--log FILE: each IPP operation forwarded is written as a line ("create-job", "send-document",
"get-job-attributes", "cancel-job", else its number) into FILE.
"""
import argparse
import collections
import re
import socket
import threading
import time

TICK = 0.05
RECEIVE_BUFFER = 16 * 1024
# The start of an IPP request's body: the end of its HTTP header, the size of its first chunk when
# it is sent in chunks, the version (1.1 or 2.x) and the operation.
IPP_REQUEST = re.compile(rb"\r\n\r\n(?:[0-9a-fA-F]+\r\n)?[\x01\x02][\x00-\x02](\x00[\x01-\x3f])")
OPERATIONS = {0x05: "create-job", 0x06: "send-document", 0x08: "cancel-job",
              0x09: "get-job-attributes", 0x0b: "get-printer-attributes"}
SEND_DOCUMENT = 0x06
log_lock = threading.Lock()


class Operations:
    """Watches the bytes towards the scheduler for IPP requests, and notes each."""

    def __init__(self, log):
        self.log = log
        self.tail = b""
        self.send_document = threading.Event()

    def watch(self, data):
        seen = self.tail + data
        for match in IPP_REQUEST.finditer(seen):
            if match.end() <= len(self.tail):
                continue
            operation = match.group(1)[1]
            if operation == SEND_DOCUMENT:
                self.send_document.set()
            if self.log:
                with log_lock, open(self.log, "a") as log:
                    log.write(OPERATIONS.get(operation, str(operation)) + "\n")
        self.tail = seen[-16:]


def close(*ends):
    for end in ends:
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def forward(source, target, rate, watch=None):
    """Copies source to target, at most rate bytes a second when rate is not 0."""
    try:
        while True:
            started = time.monotonic()
            data = source.recv(max(1, int(rate * TICK)) if rate else 65536)
            if not data:
                break
            if watch:
                watch(data)
            target.sendall(data)
            if rate:
                time.sleep(max(0.0, len(data) / rate - (time.monotonic() - started)))
    except OSError:
        pass
    close(target, source)


def take_at_once(source, target, rate, watch):
    """Takes source's bytes as they come and forwards them to target at rate."""
    kept = collections.deque()
    arrived = threading.Condition()
    ended = []

    def take():
        try:
            while data := source.recv(65536):
                with arrived:
                    kept.append(data)
                    arrived.notify()
        except OSError:
            pass
        with arrived:
            ended.append(True)
            arrived.notify()

    threading.Thread(target=take, daemon=True).start()
    try:
        while True:
            with arrived:
                arrived.wait_for(lambda: kept or ended)
                if not kept:
                    break
                data = kept.popleft()
            watch(data)
            step = max(1, int(rate * TICK)) if rate else len(data)
            for at in range(0, len(data), step):
                piece = data[at:at + step]
                target.sendall(piece)
                if rate:
                    time.sleep(len(piece) / rate)
    except OSError:
        pass
    close(target, source)


def hold_answers(source, target, operations, seconds):
    """Copies the scheduler's answers back, each sent after a Send-Document held `seconds`."""
    try:
        while data := source.recv(65536):
            if operations.send_document.is_set():
                operations.send_document.clear()
                time.sleep(seconds)
            target.sendall(data)
    except OSError:
        pass
    close(target, source)


def serve(arguments):
    listener = socket.socket()
    if not arguments.takes_at_once:
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        scheduler = socket.create_connection(("127.0.0.1", arguments.port))
        operations = Operations(arguments.log)
        towards = take_at_once if arguments.takes_at_once else forward
        threading.Thread(target=towards,
                         args=(client, scheduler, arguments.bytes_per_second, operations.watch),
                         daemon=True).start()
        if arguments.hold_answers:
            back = (hold_answers, (scheduler, client, operations, arguments.hold_answers))
        else:
            back = (forward, (scheduler, client, 0))
        threading.Thread(target=back[0], args=back[1], daemon=True).start()


parser = argparse.ArgumentParser()
parser.add_argument("port", type=int)
parser.add_argument("bytes_per_second", type=int)
parser.add_argument("seconds", type=float, nargs="?", default=120)
parser.add_argument("--takes-at-once", action="store_true")
parser.add_argument("--hold-answers", type=float, default=0)
parser.add_argument("--log")
options = parser.parse_args()
threading.Thread(target=serve, args=(options,), daemon=True).start()
time.sleep(options.seconds)
