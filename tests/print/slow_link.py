"""A slow link to a print scheduler on loopback, for the tests of a job handed over through it.

usage: slow_link.py port bytes_per_second [seconds]
Binds 127.0.0.1 on a free port, prints that port on the first line of stdout, and forwards each
connection to 127.0.0.1:port: towards the scheduler at most bytes_per_second, back at once. Its
receive buffer is kept small, so that bytes not yet forwarded wait in the sender's send queue as
they do before a slow network link. A test stops the link by stopping this process (SIGSTOP).
Ends by itself after seconds (default 120).
"""
import socket
import sys
import threading
import time

TICK = 0.05
RECEIVE_BUFFER = 16 * 1024


def forward(source, target, rate):
    """Copies source to target, at most rate bytes a second when rate is not None."""
    try:
        while True:
            started = time.monotonic()
            data = source.recv(max(1, int(rate * TICK)) if rate else 65536)
            if not data:
                break
            target.sendall(data)
            if rate:
                time.sleep(max(0.0, len(data) / rate - (time.monotonic() - started)))
    except OSError:
        pass
    for end in (target, source):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def serve(port, rate):
    listener = socket.socket()
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, RECEIVE_BUFFER)
    listener.bind(("127.0.0.1", 0))
    listener.listen(16)
    print(listener.getsockname()[1], flush=True)
    while True:
        client, _ = listener.accept()
        scheduler = socket.create_connection(("127.0.0.1", port))
        for source, target, limit in ((client, scheduler, rate), (scheduler, client, None)):
            threading.Thread(target=forward, args=(source, target, limit), daemon=True).start()


lifetime = float(sys.argv[3]) if len(sys.argv) > 3 else 120
threading.Thread(target=serve, args=(int(sys.argv[1]), int(sys.argv[2])), daemon=True).start()
time.sleep(lifetime)
