#include "pacotedownload.h"

#include "funcoes.h"
#include "ini/arquivoini.h"
#include "platform/plataforma.h"
#include "tabelaatualizacao.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace tavik::novarel {

QString parteNomeArquivo(const QString& caminho) {
    // A native path of this machine ("/opt/…/DB_metadata.sql") is cut at
    // its "/" too.
    qsizetype fim = -1;
    for (const QChar separador : {u'\\', u'/', u':'})
        fim = std::max(fim, caminho.lastIndexOf(separador));
    return caminho.mid(fim + 1);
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

QString textoErro(const QString& pacote, const QString& detalhe) {
    return QStringLiteral("Não foi possível gravar o pacote de download ") + pacote +
           QStringLiteral(": ") + detalhe;
}

class Escritor {
public:
    Escritor(const QString& rascunho, const QString& pacote) : ini(rascunho), pacote(pacote) {}
    void escreve(const QString& secao, const QString& chave, const QString& valor) {
        if (ini.escreveTexto(secao, chave, valor))
            return;
        throw ErroPacote(
            textoErro(pacote, QStringLiteral("o item \"") + secao +
                                  QStringLiteral("\" não pode ser gravado (chave \"") + chave +
                                  QStringLiteral("\"). Nada foi gravado nem apagado.")));
    }
    // A value of a file section as the agent takes it: it reads the value
    // without a pair of quotes around it and trims it, so that is what goes
    // into the file, where it then reads back as written.
    void escreveDoArquivo(const QString& secao, const QString& chave, const QString& valor) {
        escreve(secao, chave, Apara(ArquivoIni::comoLido(valor)));
    }

private:
    ArquivoIni ini;
    QString pacote;
};

} // namespace

ResultadoPacote GravaPacote(const QString& caminhoNativo, TabelaAtualizacao& tabela,
                            const ConexaoPacote& conexao, const std::function<void()>& aCadaLinha) {
    const QString pasta = QFileInfo(caminhoNativo).absolutePath();
    if (!QFileInfo(pasta).isDir())
        throw ErroPacote(QStringLiteral("A pasta de pacotes não existe: ") + pasta);

    // The draft starts as a copy of a left-over package, so its sections
    // travel with the new ones; the agent never lists it (not a .ini name).
    QByteArray anterior;
    if (QFile f(caminhoNativo); f.exists()) {
        if (!f.open(QIODevice::ReadOnly))
            throw ErroPacote(textoErro(caminhoNativo, f.errorString()));
        anterior = f.readAll();
    }
    QTemporaryFile rascunho(pasta + QStringLiteral("/updatedownload.XXXXXX.tmp"));
    if (!rascunho.open() || rascunho.write(anterior) != anterior.size() || !rascunho.flush())
        throw ErroPacote(textoErro(caminhoNativo, rascunho.errorString()));
    rascunho.close();

    Escritor pacote(rascunho.fileName(), caminhoNativo);
    ResultadoPacote resultado;
    for (int recNo = 1; recNo <= tabela.RecordCount(); ++recNo) {
        tabela.defineRecNo(recNo);
        // A copy: the table may change while the window processes its
        // messages below.
        const LinhaAtualizacao linha = tabela.linha(recNo);
        const QString secao = linha.modulo();
        pacote.escreveDoArquivo(secao, QStringLiteral("nome"), linha.modulo());
        if (const auto origem = origemDaLinha(linha))
            pacote.escreveDoArquivo(secao, QStringLiteral("origem"), *origem);
        if (linha.tipo() == QLatin1String("IMG"))
            resultado.logos.append(plataforma::caminhoLocal(linha.arquivo()));
        pacote.escreveDoArquivo(secao, QStringLiteral("destino"), linha.arquivo());
        pacote.escreve(secao, QStringLiteral("acao"), QStringLiteral("DOWNLOAD"));
        if (linha.script() == QLatin1String("S"))
            resultado.scripts.push_back({secao, linha.arquivo()});
        ++resultado.secoes;
        resultado.nomes.append(secao);
        if (aCadaLinha)
            aCadaLinha();
    }
    const QString secao = QStringLiteral("CONEXAO");
    pacote.escreve(secao, QStringLiteral("host"), conexao.host);
    pacote.escreve(secao, QStringLiteral("username"), conexao.username);
    pacote.escreve(secao, QStringLiteral("password"), conexao.password);
    pacote.escreve(secao, QStringLiteral("passive"), QStringLiteral("false"));
    // Off is the agent's default: the key goes in when TLS is on, or to
    // turn off what a left-over package asked for.
    const bool tlsAnterior =
        !anterior.isEmpty() &&
        !ArquivoIni(caminhoNativo).leTexto(secao, QStringLiteral("tls")).isEmpty();
    if (conexao.tls || tlsAnterior)
        pacote.escreve(secao, QStringLiteral("tls"),
                       conexao.tls ? QStringLiteral("1") : QStringLiteral("0"));

    // The whole package takes the old one's place in one step.
    QFile escrito(rascunho.fileName());
    if (!escrito.open(QIODevice::ReadOnly))
        throw ErroPacote(textoErro(caminhoNativo, escrito.errorString()));
    const QByteArray conteudo = escrito.readAll();
    QSaveFile destino(caminhoNativo);
    if (!destino.open(QIODevice::WriteOnly) || destino.write(conteudo) != conteudo.size() ||
        !destino.commit())
        throw ErroPacote(textoErro(caminhoNativo, destino.errorString()));
    return resultado;
}

void ApagaLogos(const ResultadoPacote& pacote) {
    for (const QString& logo : pacote.logos)
        if (QFileInfo::exists(logo))
            QFile::remove(logo);
}

} // namespace tavik::novarel
