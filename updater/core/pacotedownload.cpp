#include "pacotedownload.h"

#include "ini/arquivoini.h"
#include "platform/plataforma.h"
#include "tabelaatualizacao.h"

#include <QFile>
#include <QFileInfo>

namespace tavik::novarel {

QString parteNomeArquivo(const QString& caminho) {
    const qsizetype barra = caminho.lastIndexOf(QLatin1Char('\\'));
    const qsizetype doisPontos = caminho.lastIndexOf(QLatin1Char(':'));
    return caminho.mid(std::max(barra, doisPontos) + 1);
}

std::optional<QString> origemDaLinha(const LinhaAtualizacao& linha) {
    if (linha.tipo() == QLatin1String("IMG")) {
        for (const char* logo : {"logo_principal", "logo_caixa", "logo_relatorio"})
            if (linha.modulo() == QLatin1String(logo))
                return kPastaRemota + linha.modulo() + QStringLiteral(".png");
        return std::nullopt;
    }
    if (linha.tipo() == QLatin1String("SCRIPT"))
        return kPastaRemota + linha.modulo();
    return kPastaRemota + parteNomeArquivo(linha.arquivo());
}

namespace {

class Escritor {
public:
    explicit Escritor(const QString& caminho) : ini(caminho) {}
    void escreve(const QString& secao, const QString& chave, const QString& valor) {
        if (!ini.escreveTexto(secao, chave, valor))
            throw ErroPacote(QStringLiteral("Não foi possível gravar o pacote de download ") +
                             ini.caminho() + QStringLiteral(" (seção \"") + secao +
                             QStringLiteral("\", chave \"") + chave + QStringLiteral("\")."));
    }

private:
    ArquivoIni ini;
};

} // namespace

ResultadoPacote GravaPacote(const QString& caminhoNativo, TabelaAtualizacao& tabela,
                            const ConexaoPacote& conexao, const std::function<void()>& aCadaLinha) {
    const QString pasta = QFileInfo(caminhoNativo).absolutePath();
    if (!QFileInfo(pasta).isDir())
        throw ErroPacote(QStringLiteral("A pasta de pacotes não existe: ") + pasta);

    Escritor pacote(caminhoNativo);
    ResultadoPacote resultado;
    for (int recNo = 1; recNo <= tabela.RecordCount(); ++recNo) {
        tabela.defineRecNo(recNo);
        // A copy: the table may change while the window processes its
        // messages below.
        const LinhaAtualizacao linha = tabela.linha(recNo);
        const QString secao = linha.modulo();
        pacote.escreve(secao, QStringLiteral("nome"), linha.modulo());
        if (const auto origem = origemDaLinha(linha))
            pacote.escreve(secao, QStringLiteral("origem"), *origem);
        if (linha.tipo() == QLatin1String("IMG")) {
            const QString local = plataforma::caminhoLocal(linha.arquivo());
            if (QFileInfo::exists(local))
                QFile::remove(local);
        }
        pacote.escreve(secao, QStringLiteral("destino"), linha.arquivo());
        pacote.escreve(secao, QStringLiteral("acao"), QStringLiteral("DOWNLOAD"));
        if (linha.script() == QLatin1String("S"))
            resultado.scripts.push_back({secao, linha.arquivo()});
        ++resultado.secoes;
        if (aCadaLinha)
            aCadaLinha();
    }
    const QString secao = QStringLiteral("CONEXAO");
    pacote.escreve(secao, QStringLiteral("host"), conexao.host);
    pacote.escreve(secao, QStringLiteral("username"), conexao.username);
    pacote.escreve(secao, QStringLiteral("password"), conexao.password);
    pacote.escreve(secao, QStringLiteral("passive"), QStringLiteral("false"));
    return resultado;
}

} // namespace tavik::novarel
