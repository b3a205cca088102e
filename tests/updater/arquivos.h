#pragma once

#include "shared/pe_construtor.h"

#include <QByteArray>
#include <QString>

namespace tavik::teste {

// A file's bytes (native path); empty when it cannot be read.
QByteArray leBytes(const QString& nativo);
// Writes a file (native path), creating its folders.
void gravaArquivo(const QString& nativo, const QByteArray& bytes);
// A Windows executable carrying that file version.
void gravaExecutavel(const QString& nativo, const Versao4& versao);
// A Windows executable without a version record.
void gravaExecutavelSemVersao(const QString& nativo);

// The native path of a system path text on the current drive.
QString nativo(const QString& caminhoSistema);

} // namespace tavik::teste
