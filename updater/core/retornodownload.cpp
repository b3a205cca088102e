/*
 * Turns the agent's return file into section outcomes and answers questions over them.
 * LeitorRetorno::le is called once per poll and remembers the size and modification time it saw
 * last, so a file whose last line is unfinished is still taken once two polls in a row find it
 * unchanged. A failed open and a successful read both clear that memory through esquece, so each
 * new return file is judged from scratch.
 */
#include "retornodownload.h"

#include "ini/arquivoini.h"

#include <QFile>
#include <QFileInfo>

namespace tavik::novarel {

QStringList RetornoDownload::linhas() const {
    QStringList resultado;
    // The message follows only a status other than "OK", and only when it is not empty: {Caixa,
    // ERROR, ""} gives "Caixa: ERROR".
    for (const EntradaRetorno& e : entradas)
        resultado << e.secao + QStringLiteral(": ") + e.status +
                         (e.mensagem.isEmpty() || e.status == QLatin1String("OK")
                              ? QString()
                              : QStringLiteral(" - ") + e.mensagem);
    return resultado;
}

bool RetornoDownload::algumOK() const {
    // Status compares case-sensitively, after the trimming done in le, so "ok" does not count.
    for (const EntradaRetorno& e : entradas)
        if (e.status == QLatin1String("OK"))
            return true;
    return false;
}

// An absent section gives false; a section that is present gives true only for a status of exactly
// "OK".
bool RetornoDownload::ok(const QString& secao) const {
    // The first section of a name is the one read, as the INI rules say.
    for (const EntradaRetorno& e : entradas)
        if (e.secao.compare(secao, Qt::CaseInsensitive) == 0)
            return e.status == QLatin1String("OK");
    return false;
}

LeitorRetorno::LeitorRetorno(QString caminhoNativo) : caminho(std::move(caminhoNativo)) {}

bool LeitorRetorno::existe() const {
    return QFileInfo(caminho).isFile();
}

void LeitorRetorno::esquece() {
    tamanhoVisto = -1;
    mudancaVista = {};
}

std::optional<RetornoDownload> LeitorRetorno::le() {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly)) {
        // Without this, a later poll could compare against a size seen before the file vanished.
        esquece();
        return std::nullopt;
    }
    const QByteArray bytes = arquivo.readAll();
    const QFileInfo info(caminho);
    // On the first poll tamanhoVisto is -1, which no size equals, so an unfinished file is never
    // taken on first sight.
    const bool igualAoAnterior =
        tamanhoVisto == bytes.size() && mudancaVista == info.lastModified();
    tamanhoVisto = bytes.size();
    mudancaVista = info.lastModified();
    // A file ending in "status=OK" with no line break is refused on the first poll; if the next
    // poll finds the same size and time, it is taken as it is.
    const bool linhaFechada = bytes.endsWith('\n') || bytes.endsWith('\r');
    if (!linhaFechada && !igualAoAnterior)
        return std::nullopt;

    // The INI is built from the path, not from `bytes`, which is why the size and time are checked
    // again after parsing.
    const ArquivoIni ini(caminho);
    RetornoDownload retorno;
    for (const QString& secao : ini.secoes())
        retorno.entradas.push_back({secao, ini.leTexto(secao, QStringLiteral("status")).trimmed(),
                                    ini.leTexto(secao, QStringLiteral("mensagem")).trimmed()});
    // The file changed while it was read: look again at the next poll.
    if (QFileInfo(caminho).size() != bytes.size() ||
        QFileInfo(caminho).lastModified() != mudancaVista)
        return std::nullopt;
    // Cleared so the next request's return file is not judged against this one.
    esquece();
    return retorno;
}

} // namespace tavik::novarel
