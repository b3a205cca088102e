#!/usr/bin/env python3
"""A TCP relay that stands for a database server that falls silent in the
middle of its work: it passes connections through to a real server until it
gets SIGUSR1; from then on it passes nothing either way and answers nothing,
while every connection stays open.

Usage: relay-mudo.py SERVER_HOST SERVER_PORT [N]
With N, it falls silent by itself once N connections have been passed
through, from the next one on (a server that answers a first contact and
then no more).
Prints "PORT <n>" once it listens on 127.0.0.1.
"""
import signal
import socket
import sys
import threading

alvo_host, alvo_porta = sys.argv[1], int(sys.argv[2])
passar = int(sys.argv[3]) if len(sys.argv) > 3 else None
mudo = threading.Event()
signal.signal(signal.SIGUSR1, lambda *_: mudo.set())
abertos = []  # kept referenced, so that nothing closes them


def bombeia(de, para):
    try:
        while True:
            bloco = de.recv(65536)
            if mudo.is_set():
                threading.Event().wait()  # holds the connection, says nothing
            if not bloco:
                break
            para.sendall(bloco)
    except OSError:
        pass
    for s in (de, para):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


escuta = socket.socket()
escuta.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
escuta.bind(("127.0.0.1", 0))
escuta.listen(8)
print("PORT %d" % escuta.getsockname()[1], flush=True)
while True:
    cliente, _ = escuta.accept()
    if passar is not None:
        if passar == 0:
            mudo.set()
        passar -= 1
    if mudo.is_set():
        abertos.append(cliente)
        continue
    try:
        servidor = socket.create_connection((alvo_host, alvo_porta))
    except OSError:
        cliente.close()
        continue
    abertos.extend([cliente, servidor])
    for de, para in ((cliente, servidor), (servidor, cliente)):
        threading.Thread(target=bombeia, args=(de, para), daemon=True).start()
