#pragma once

#include "tabelas.h"

#include <QStringList>
#include <functional>

namespace tavik::agente {

// The package search: every "*.ini" file (any case) in the package folder,
// then, depth first, in each folder below it. Within a folder the files come
// in name order (case-insensitive, as Windows lists them) and only regular
// files count. The paths come back in the system's form: the folder as
// given (one closing separator dropped) joined with the relative path.
// aCadaPasta runs after each folder, so the caller can keep its window
// alive on a large tree.
QStringList BuscaPacotes(const QString& pathPacotes, const std::function<void()>& aCadaPasta = {});

// What a package file holds.
struct ConteudoPacote {
    bool temConexao = false;
    QString host; // deciphered
    QString username;
    QString password;
    bool passivo = false;
    bool tls = false;        // "tls": explicit FTP over TLS, off by default
    TabelaArquivos arquivos; // in section order, status empty
};

// Reads a package file (a native path). The connection section is the one
// whose name upper-cases to "CONEXAO"; its "host", "username" and
// "password" are trimmed and deciphered with the cipher component of dc,
// "passivo" is an integer Boolean that defaults to true, "tls" one that
// defaults to false. Every other
// section is a file entry. Throws ErroAgente when the file cannot be read.
ConteudoPacote LePacote(const QString& caminhoNativo);

} // namespace tavik::agente
