#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// gravaArquivo: the updater tests' own.
#include "arquivos.h"

namespace tavik::teste {

// Runs an outside tool (minisign, zstd) with the bytes on its standard
// input; its exit code, with everything it printed in saida.
int rodaFerramenta(const QString& programa, const QStringList& argumentos,
                   const QByteArray& entrada = {}, QByteArray* saida = nullptr);

// A minisign key pair protected by a password, made by "minisign -G".
struct ParProtegido {
    QString secreta;
    QString publica; // the ".pub" file
};
ParProtegido geraParComSenha(const QString& pasta, const QByteArray& senha);

// "minisign -V" of the file against its "<file>.minisig" and the ".pub".
bool minisignAceita(const QString& arquivo, const QString& arquivoPub);

// A module-sized executable: a PE image whose version resource holds the
// version, followed by tamanho pseudo-random bytes (the same for the same
// semente); each change writes a marker at its offset.
QByteArray executavel(const QString& versao, qint64 tamanho, quint32 semente,
                      const QList<qint64>& mudancas = {});

QByteArray leArquivo(const QString& caminho);

} // namespace tavik::teste
