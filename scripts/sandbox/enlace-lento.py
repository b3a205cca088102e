#!/usr/bin/env python3
"""A shop's slow link on loopback, in front of an FTP server: every byte
between 127.0.0.1:<port> and SERVER_ADDR:<port> crosses a link that

  - carries at most RATE bits per second in each direction, shared by all
    the connections that cross it (one queue per direction, first in first
    out, as the line of an ADSL or mobile router: parallel connections
    share the rate, they do not multiply it);
  - delivers each chunk LATENCY_MS milliseconds after the link finished
    sending it (the one-way delay; a round trip costs twice that);
  - holds at most QUEUE_MS milliseconds of data waiting for the line (the
    router's buffer); a sender that gets further ahead waits, as TCP would.

The server listens on SERVER_ADDR (e.g. 127.0.0.2) on the control port and
its passive ports; the relay listens on 127.0.0.1 on the same port numbers,
so the server's EPSV replies lead the client back through the relay.
Passive data connections only.

Usage: enlace-lento.py SERVER_ADDR LATENCY_MS RATE_BITS QUEUE_MS PORT...
(a PORT may be a range LO-HI). Prints "PRONTO" once it listens.
"""
import heapq
import itertools
import socket
import sys
import threading
import time

BLOCO = 16384


class Sentido:
    """One direction of the link."""

    def __init__(self, taxa, latencia, fila):
        self.taxa = taxa  # bytes per second
        self.latencia = latencia
        self.maximo = fila
        self.livre = 0.0  # when the line has sent everything it was given
        self.pendentes = []
        self.ordem = itertools.count()
        self.cv = threading.Condition()
        threading.Thread(target=self.entrega, daemon=True).start()

    def envia(self, destino, dados):
        """Queues the chunk (None: the end of the stream) for destino."""
        with self.cv:
            agora = time.monotonic()
            while self.livre - agora > self.maximo:
                self.cv.wait(self.livre - agora - self.maximo)
                agora = time.monotonic()
            saida = max(agora, self.livre) + (len(dados) if dados else 0) / self.taxa
            self.livre = saida
            heapq.heappush(self.pendentes,
                           (saida + self.latencia, next(self.ordem), destino, dados))
            self.cv.notify_all()

    def entrega(self):
        while True:
            with self.cv:
                while True:
                    agora = time.monotonic()
                    if self.pendentes and self.pendentes[0][0] <= agora:
                        _, _, destino, dados = heapq.heappop(self.pendentes)
                        self.cv.notify_all()
                        break
                    espera = self.pendentes[0][0] - agora if self.pendentes else None
                    self.cv.wait(espera)
            try:
                if dados is None:
                    destino.shutdown(socket.SHUT_WR)
                else:
                    destino.sendall(dados)
            except OSError:
                pass


def bombeia(de, para, sentido):
    try:
        while True:
            dados = de.recv(BLOCO)
            if not dados:
                break
            sentido.envia(para, dados)
    except OSError:
        pass
    sentido.envia(para, None)


def atende(servidor, subida, descida, ouvinte, porta):
    while True:
        cliente, _ = ouvinte.accept()
        try:
            remoto = socket.create_connection((servidor, porta))
        except OSError:
            cliente.close()
            continue
        for s in (cliente, remoto):
            s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=bombeia, args=(cliente, remoto, subida), daemon=True).start()
        threading.Thread(target=bombeia, args=(remoto, cliente, descida), daemon=True).start()


def main():
    servidor = sys.argv[1]
    latencia = float(sys.argv[2]) / 1000.0
    taxa = float(sys.argv[3]) / 8.0
    fila = float(sys.argv[4]) / 1000.0
    portas = []
    for texto in sys.argv[5:]:
        lo, _, hi = texto.partition("-")
        portas.extend(range(int(lo), int(hi or lo) + 1))
    subida = Sentido(taxa, latencia, fila)
    descida = Sentido(taxa, latencia, fila)
    for porta in portas:
        ouvinte = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        ouvinte.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        ouvinte.bind(("127.0.0.1", porta))
        ouvinte.listen(16)
        threading.Thread(target=atende, args=(servidor, subida, descida, ouvinte, porta),
                         daemon=True).start()
    print("PRONTO", flush=True)
    threading.Event().wait()


if __name__ == "__main__":
    main()
