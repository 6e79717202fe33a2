#!/usr/bin/env python3
"""x_proxy.py <display>: an X display of its own in front of the server of <display> (":N").

Prints "display :M" once it listens. The first client's connection is held: the proxy prints
"connected" and forwards nothing until it reads a line on standard input, so a test can act on a
program at the moment it connects to the X server (inside its toolkit's start-up). Later
connections are forwarded at once.
"""
import os
import socket
import sys
import threading

SOCKETS = "/tmp/.X11-unix"


def listen():
    for number in range(300, 400):
        path = f"{SOCKETS}/X{number}"
        if os.path.exists(path) or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.bind(path)
        except OSError:
            server.close()
            continue
        server.listen(8)
        return number, path, server
    sys.exit("no free display number")


def pump(source, target):
    try:
        while data := source.recv(65536):
            target.sendall(data)
    except OSError:
        pass
    for end in (source, target):
        try:
            end.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def forward(client, upstream_path):
    upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    upstream.connect(upstream_path)
    for source, target in ((client, upstream), (upstream, client)):
        threading.Thread(target=pump, args=(source, target), daemon=True).start()


def main():
    upstream_path = f"{SOCKETS}/X{sys.argv[1].lstrip(':').split('.')[0]}"
    number, path, server = listen()
    try:
        print(f"display :{number}", flush=True)
        client, _ = server.accept()
        print("connected", flush=True)
        sys.stdin.readline()
        forward(client, upstream_path)
        while True:
            client, _ = server.accept()
            forward(client, upstream_path)
    finally:
        os.unlink(path)


main()
