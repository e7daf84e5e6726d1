#!/usr/bin/python3
"""A relay between the application and a session bus, for the application tests: the program is
given the relay's address, and every byte it exchanges with the bus passes through here, so that
a test can stop what the program sends from reaching the bus while what the bus sends still
arrives.

  bus_relay.py LISTEN_PATH BUS_PATH READY_FILE

listens on the Unix socket LISTEN_PATH, joins each connection to a new one on BUS_PATH (the
bus's own socket) and, once listening, writes READY_FILE. SIGUSR1 holds what the clients send:
it is no longer read, so that it fills the client's socket and the client's writes wait; SIGUSR2
lets it through again, in order.
"""
import os
import selectors
import signal
import socket
import sys


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    listen_path, bus_path, ready_file = argv[1:]
    held = False
    sel = selectors.DefaultSelector()
    peer = {}  # socket -> the socket at the other end
    clients = set()  # the program's side of each pair

    def watch_clients():
        for s in clients:
            if held:
                sel.unregister(s)
            else:
                sel.register(s, selectors.EVENT_READ)

    def on_signal(signum, _frame):
        nonlocal held
        want = signum == signal.SIGUSR1
        if want != held:
            held = want
            watch_clients()

    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(listen_path)
    server.listen(16)
    sel.register(server, selectors.EVENT_READ)
    signal.signal(signal.SIGUSR1, on_signal)
    signal.signal(signal.SIGUSR2, on_signal)
    with open(ready_file + ".part", "w") as f:
        f.write("%d\n" % os.getpid())
    os.rename(ready_file + ".part", ready_file)

    def close_pair(s):
        for x in (s, peer.pop(s, None)):
            if x is None:
                continue
            peer.pop(x, None)
            clients.discard(x)
            try:
                sel.unregister(x)
            except KeyError:  # a held client is not watched
                pass
            x.close()

    while True:
        try:
            events = sel.select()
        except InterruptedError:
            continue
        for key, _mask in events:
            s = key.fileobj
            if s is server:
                client, _ = server.accept()
                bus = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                bus.connect(bus_path)
                peer[client], peer[bus] = bus, client
                clients.add(client)
                sel.register(bus, selectors.EVENT_READ)
                if not held:
                    sel.register(client, selectors.EVENT_READ)
                continue
            if s not in peer:
                continue
            try:
                data = s.recv(65536)
            except ConnectionResetError:
                data = b""
            if not data:
                close_pair(s)
                continue
            try:
                peer[s].sendall(data)
            except (BrokenPipeError, ConnectionResetError):
                close_pair(s)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
