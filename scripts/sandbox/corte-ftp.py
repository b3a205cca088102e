#!/usr/bin/env python3
"""An FTP relay that stands for a shop's link: it passes the control
connection and the passive data connections through to a real server, and
drops everything once a given number of data bytes went by, as a link that
fails in the middle of a file does. Only the first such drop happens; later
sessions pass through untouched.

Usage: corte-ftp.py SERVER_HOST SERVER_PORT CUT_AFTER_BYTES [CONTROL_DELAY_S]
Prints "PORT <n>" once it listens on 127.0.0.1 (CUT_AFTER_BYTES 0: never).
"""
import re
import socket
import sys
import threading

alvo_host, alvo_porta, corte = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
# How long the control connection outlives the data at the cut (see below).
atraso_controle = float(sys.argv[4]) if len(sys.argv) > 4 else 0.3
trava = threading.Lock()
estado = {"cortado": corte <= 0, "total": 0}


def fecha(*socks):
    for s in socks:
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        try:
            s.close()
        except OSError:
            pass


class Sessao:
    def __init__(self, cliente):
        # Set once the server's reply that a transfer starts ("150"/"125")
        # went through to the client: a cut before it would look to the
        # client like a refused file, not one cut short.
        self.transferindo = threading.Event()
        self.socks = [cliente]
        self.servidor = socket.create_connection((alvo_host, alvo_porta))
        self.socks.append(self.servidor)
        threading.Thread(target=self.bombeia, args=(self.servidor, cliente, True, False),
                         daemon=True).start()
        threading.Thread(target=self.bombeia, args=(cliente, self.servidor, False, False),
                         daemon=True).start()

    def bombeia(self, de, para, respostas, dados):
        resto = b""
        try:
            while True:
                bloco = de.recv(65536)
                if not bloco:
                    break
                if dados:
                    with trava:
                        if not estado["cortado"]:
                            falta = corte - estado["total"]
                            if len(bloco) >= falta:
                                self.transferindo.wait(5)
                                para.sendall(bloco[:falta])
                                estado["cortado"] = True
                                # The data stops first; the control connection
                                # follows a moment later, so that the server's
                                # "150" (which may still be on its way through
                                # the other thread) reaches the client and the
                                # client sees a file cut short, not a refused one.
                                fecha(de, para)
                                threading.Timer(atraso_controle, fecha, self.socks).start()
                                return
                            estado["total"] += len(bloco)
                if respostas:
                    resto += bloco
                    while b"\n" in resto:
                        linha, resto = resto.split(b"\n", 1)
                        para.sendall(self.resposta(linha + b"\n"))
                        if linha.startswith((b"150", b"125")):
                            self.transferindo.set()
                else:
                    para.sendall(bloco)
        except OSError:
            pass
        finally:
            fecha(de, para)

    def resposta(self, linha):
        m = re.match(rb"229 .*\(\|\|\|(\d+)\|\)", linha)
        if m:
            return b"229 Entering Extended Passive Mode (|||%d|)\r\n" % self.ponte(int(m.group(1)))
        m = re.match(rb"227 .*?(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", linha)
        if m:
            porta = self.ponte(int(m.group(5)) * 256 + int(m.group(6)))
            return b"227 Entering Passive Mode (127,0,0,1,%d,%d).\r\n" % (porta // 256, porta % 256)
        return linha

    def ponte(self, porta_servidor):
        escuta = socket.socket()
        escuta.bind(("127.0.0.1", 0))
        escuta.listen(1)
        self.socks.append(escuta)

        def aceita():
            try:
                cliente, _ = escuta.accept()
            except OSError:
                return
            finally:
                fecha(escuta)
            servidor = socket.create_connection((alvo_host, porta_servidor))
            self.socks.extend([cliente, servidor])
            threading.Thread(target=self.bombeia, args=(servidor, cliente, False, True),
                             daemon=True).start()
            threading.Thread(target=self.bombeia, args=(cliente, servidor, False, False),
                             daemon=True).start()

        threading.Thread(target=aceita, daemon=True).start()
        return escuta.getsockname()[1]


escuta = socket.socket()
escuta.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
escuta.bind(("127.0.0.1", 0))
escuta.listen(8)
print("PORT %d" % escuta.getsockname()[1], flush=True)
while True:
    cliente, _ = escuta.accept()
    try:
        Sessao(cliente)
    except OSError:
        fecha(cliente)
