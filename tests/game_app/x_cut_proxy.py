#!/usr/bin/env python3
"""A display that goes away at a chosen request.

Listens as an X display of its own and forwards every connection to a real
X server. When a client asks the server whether it has the extension NAME,
the request is not forwarded: the process ends at once, which closes every
connection, as a server that goes away does. A client then finds the display
lost at exactly that request, whatever the machine's load.

Usage: x_cut_proxy.py REAL_DISPLAY_NUMBER NAME
Prints the display number it listens on, and "cut" when it ends so.
"""

import os
import signal
import socket
import struct
import sys
import threading

QUERY_EXTENSION = 98


def listen():
    """A free display number, locked as X servers lock theirs, and its socket."""
    for number in range(200, 600):
        lock = "/tmp/.X%d-lock" % number
        try:
            fd = os.open(lock, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o444)
        except FileExistsError:
            continue
        os.write(fd, b"%10d\n" % os.getpid())
        os.close(fd)
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            server.bind("\0/tmp/.X11-unix/X%d" % number)
        except OSError:
            server.close()
            os.remove(lock)
            continue
        server.listen(16)
        return number, lock, server
    sys.exit("x_cut_proxy: no free display number")


def read_exactly(sock, count, buffer):
    while len(buffer) < count:
        chunk = sock.recv(65536)
        if not chunk:
            raise EOFError
        buffer += chunk
    return buffer


def client_to_server(client, upstream, name, cut):
    """Forwards whole requests, each checked before it goes."""
    try:
        buffer = read_exactly(client, 12, b"")
        order = "<" if buffer[0:1] == b"l" else ">"
        name_length, data_length = struct.unpack(order + "HH", buffer[6:10])
        size = 12 + (name_length + 3) // 4 * 4 + (data_length + 3) // 4 * 4
        buffer = read_exactly(client, size, buffer)
        upstream.sendall(buffer[:size])
        buffer = buffer[size:]
        while True:
            buffer = read_exactly(client, 4, buffer)
            (words,) = struct.unpack(order + "H", buffer[2:4])
            if words == 0:  # a big request: the length follows
                buffer = read_exactly(client, 8, buffer)
                (words,) = struct.unpack(order + "I", buffer[4:8])
            size = words * 4
            buffer = read_exactly(client, size, buffer)
            request = buffer[:size]
            buffer = buffer[size:]
            if request[0] == QUERY_EXTENSION:
                (length,) = struct.unpack(order + "H", request[4:6])
                if request[8:8 + length] == name:
                    cut()
            upstream.sendall(request)
    except (EOFError, OSError):
        pass
    for sock in (client, upstream):
        try:
            sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def server_to_client(upstream, client):
    try:
        while True:
            chunk = upstream.recv(65536)
            if not chunk:
                break
            client.sendall(chunk)
    except OSError:
        pass
    try:
        client.shutdown(socket.SHUT_RDWR)
    except OSError:
        pass


def main():
    real, name = int(sys.argv[1]), sys.argv[2].encode()
    number, lock, server = listen()

    def cut():
        os.remove(lock)
        print("cut", flush=True)
        os._exit(0)

    def end(*_):
        os.remove(lock)
        os._exit(0)

    signal.signal(signal.SIGTERM, end)
    print(number, flush=True)
    while True:
        client, _ = server.accept()
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        upstream.connect("\0/tmp/.X11-unix/X%d" % real)
        threading.Thread(target=client_to_server, args=(client, upstream, name, cut), daemon=True).start()
        threading.Thread(target=server_to_client, args=(upstream, client), daemon=True).start()


if __name__ == "__main__":
    main()
