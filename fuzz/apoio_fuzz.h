// What the fuzz targets that go through files share: their input cut into
// parts, and a folder of the process for the files they write.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tavik::fuzz {

// The input cut at each NUL byte into at most `maximo` parts; the last part
// takes the rest, NULs included. Seeds are readable texts joined by NULs.
inline std::vector<QByteArray> partes(const std::uint8_t* dados, std::size_t tamanho, int maximo) {
    std::vector<QByteArray> resultado;
    const char* p = reinterpret_cast<const char*>(dados);
    const char* fim = p + tamanho;
    while (int(resultado.size()) + 1 < maximo) {
        const char* nul = p;
        while (nul < fim && *nul != '\0')
            ++nul;
        if (nul == fim)
            break;
        resultado.emplace_back(p, nul - p);
        p = nul + 1;
    }
    resultado.emplace_back(p, fim - p);
    return resultado;
}

// A folder of this process, in memory where the system has /dev/shm, so
// that the writers' syncs to disk cost nothing. It goes when the fuzzer
// ends, or when a target reports a failure through falha().
inline QTemporaryDir& pastaDoProcesso() {
    static QTemporaryDir pasta(QDir(QStringLiteral("/dev/shm")).exists()
                                   ? QStringLiteral("/dev/shm/tavik-fuzz-XXXXXX")
                                   : QDir::tempPath() + QStringLiteral("/tavik-fuzz-XXXXXX"));
    if (!pasta.isValid())
        __builtin_trap();
    return pasta;
}

inline QString arquivoDoProcesso(const QString& nome) {
    return pastaDoProcesso().filePath(nome);
}

// A property does not hold: the fuzzer keeps the input that shows it.
[[noreturn]] inline void falha() {
    pastaDoProcesso().remove();
    __builtin_trap();
}

// The file's bytes, or "<missing>".
inline QByteArray leBytes(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

inline void gravaBytes(const QString& caminho, const QByteArray& bytes) {
    QFile f(caminho);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        falha();
}

// The INI rules' blanks: what a reader trims from names and values.
inline QString aparaBrancosIni(const QString& s) {
    auto branco = [](QChar c) { return c == u' ' || c == u'\t' || c == u'\v'; };
    qsizetype a = 0;
    qsizetype b = s.size();
    while (a < b && branco(s[a]))
        ++a;
    while (b > a && branco(s[b - 1]))
        --b;
    return s.mid(a, b - a);
}

inline bool mesmoNome(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Printable ASCII without a blank at either end and not wrapped in quotes:
// a text that every INI writer and reader must carry unchanged.
inline bool textoComum(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    if (s.isEmpty())
        return true;
    const QChar a = s.front();
    const QChar z = s.back();
    return a != u' ' && z != u' ' && !((a == u'"' || a == u'\'') && s.size() >= 2 && z == a);
}

} // namespace tavik::fuzz
