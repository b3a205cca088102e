// libFuzzer target of the return file, from the agent's writer to the
// updater's reader, over whatever an earlier run left in the file:
// - writing never fails;
// - every entry's section gives its status, and its reason only when it
//   failed with one: never a reason left there by an earlier run;
// - an ordinary reason reads back as it was given;
// - what the file gives for a written key, written back, changes no byte
//   (what went into the file reads back as it is);
// - sections of the earlier file that no entry names read as before.
//
// Input: the earlier return file (none when empty), then for each entry,
// NUL-separated, its chave and its outcome: 'O' for "OK", 'E' for "ERROR",
// anything else for an empty status, followed by the reason (UTF-8).

#include "apoio_fuzz.h"
#include "erro.h"
#include "ini/arquivoini.h"
#include "retorno.h"
#include "retornodownload.h"

#include <QFile>
#include <QHash>
#include <optional>
#include <vector>

using namespace tavik;
using namespace tavik::agente;
using namespace tavik::fuzz;

namespace {

RegistroArquivo entrada(const QByteArray& chave, const QByteArray& resultado) {
    RegistroArquivo r;
    r.defineChave(QString::fromUtf8(chave));
    const char tipo = resultado.isEmpty() ? '\0' : resultado[0];
    r.defineStatus(tipo == 'O'   ? QStringLiteral("OK")
                   : tipo == 'E' ? QStringLiteral("ERROR")
                                 : QString());
    r.mensagem = QString::fromUtf8(resultado.mid(1));
    return r;
}

const novarel::EntradaRetorno* entradaLida(const novarel::RetornoDownload& r, const QString& s) {
    for (const novarel::EntradaRetorno& e : r.entradas)
        if (mesmoNome(e.secao, s))
            return &e;
    return nullptr;
}

// The updater's reading; a file without a closing line ending is taken at
// the second look.
novarel::RetornoDownload leComoONovarel(const QString& caminho) {
    novarel::LeitorRetorno leitor(caminho);
    for (int vez = 0; vez < 2; ++vez)
        if (std::optional<novarel::RetornoDownload> r = leitor.le())
            return *r;
    falha(); // the finished return file is never taken
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::vector<QByteArray> p = partes(dados, tamanho, 1 + 2 * 8);
    const QString caminho = arquivoDoProcesso(QStringLiteral("RETORNOp.ini"));
    QFile::remove(caminho);
    if (!p[0].isEmpty())
        gravaBytes(caminho, p[0]);
    TabelaArquivos tabela;
    for (std::size_t i = 1; i + 1 < p.size(); i += 2)
        tabela.push_back(entrada(p[i], p[i + 1]));
    if (tabela.empty())
        return 0;

    // The earlier file's sections, as read before the run.
    const ArquivoIni ini(caminho);
    QHash<QString, std::pair<QString, QString>> anteriores;
    for (const QString& s : ini.secoes())
        anteriores.insert(s.toCaseFolded(), {ini.leTexto(s, QStringLiteral("status")),
                                             ini.leTexto(s, QStringLiteral("mensagem"))});

    QList<SecaoTrocada> trocadas;
    try {
        trocadas = GravaRetorno(caminho, tabela);
    } catch (const ErroAgente&) {
        falha(); // a return file that could be written was not
    }

    // Each entry's section; the last entry of a section is what it says.
    std::vector<QString> secoes;
    for (const RegistroArquivo& r : tabela) {
        if (ArquivoIni::secaoGravavel(r.chave)) {
            secoes.push_back(aparaBrancosIni(r.chave));
        } else {
            if (trocadas.isEmpty() || trocadas.front().chave != r.chave)
                falha(); // an unusable chave went unreported
            secoes.push_back(trocadas.takeFirst().secao);
        }
    }
    const novarel::RetornoDownload lido = leComoONovarel(caminho);
    for (std::size_t i = 0; i < tabela.size(); ++i) {
        bool substituida = false;
        for (std::size_t j = i + 1; j < tabela.size(); ++j)
            substituida = substituida || mesmoNome(secoes[j], secoes[i]);
        if (substituida)
            continue;
        const RegistroArquivo& r = tabela[i];
        const novarel::EntradaRetorno* e = entradaLida(lido, secoes[i]);
        if (!e || e->status != r.status)
            falha(); // the status did not come back
        if ((r.status == QLatin1String("OK") || r.mensagem.isEmpty()) && !e->mensagem.isEmpty())
            falha(); // a reason the entry does not have
        if (r.status != QLatin1String("OK") && textoComum(r.mensagem) && e->mensagem != r.mensagem)
            falha(); // an ordinary reason did not come back as given
        for (const char* chave : {"status", "mensagem"}) {
            const QString valor = ini.leTexto(secoes[i], chave, QStringLiteral("<missing>"));
            if (valor == QLatin1String("<missing>"))
                continue;
            const QByteArray bytes = leBytes(caminho);
            if (!ArquivoIni(caminho).escreveTexto(secoes[i], chave, valor) ||
                leBytes(caminho) != bytes)
                falha(); // the file holds something else than it gives
        }
    }
    for (auto it = anteriores.cbegin(); it != anteriores.cend(); ++it) {
        bool nomeada = false;
        for (const QString& s : secoes)
            nomeada = nomeada || s.toCaseFolded() == it.key();
        if (nomeada)
            continue;
        const novarel::EntradaRetorno* e = entradaLida(lido, it.key());
        if (!e || e->status != it->first.trimmed() || e->mensagem != it->second.trimmed())
            falha(); // the run changed a section it does not name
    }
    return 0;
}
