#include "retorno.h"

#include "caminhos.h"
#include "erro.h"
#include "ini/arquivoini.h"
#include "platform/gravacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace tavik::agente {

QString caminhoRetorno(const QString& pathRetorno, const QString& nomePacote) {
    // The folder is used as set: a closing "\" there doubles the separator,
    // which Windows accepts.
    const QChar sep =
        pathRetorno.startsWith(QLatin1Char('/')) ? QLatin1Char('/') : QLatin1Char('\\');
    return pathRetorno + sep + QStringLiteral("RETORNO") + nomePacote + QStringLiteral(".ini");
}

QString SecaoRetorno(const QString& chave, int posicao,
                     const std::function<bool(const QString&)>& ocupado) {
    QString base = chave;
    if (!ArquivoIni::secaoGravavel(base)) {
        for (QChar& c : base)
            if (!ArquivoIni::secaoGravavel(QString(c)) && c != u' ' && c != u'\t')
                c = u'_';
        base = base.trimmed();
        if (base.isEmpty())
            base = QStringLiteral("arquivo") + QString::number(posicao);
        // Only a replacement may need to give way; a valid chave is its own
        // section, as it always was.
        QString nome = base;
        for (int n = 2; ocupado && ocupado(nome); ++n)
            nome = base + QLatin1Char('_') + QString::number(n);
        return nome;
    }
    return base;
}

QList<SecaoTrocada> GravaRetorno(const QString& caminhoNativo, const TabelaArquivos& arquivos) {
    QList<SecaoTrocada> trocadas;
    if (arquivos.empty())
        return trocadas;
    // Not "*.ini": nothing that looks for return or package files may take
    // the half-made file for a real one.
    const QString parcial =
        caminhoNativo + QStringLiteral(".%1.parcial").arg(QCoreApplication::applicationPid());
    QFile::remove(parcial);
    struct Limpeza {
        QString caminho;
        ~Limpeza() {
            if (!caminho.isEmpty())
                QFile::remove(caminho);
        }
    } limpeza{parcial};

    if (QFileInfo::exists(caminhoNativo) && !QFile::copy(caminhoNativo, parcial))
        throw ErroAgente(QStringLiteral("Não foi possível ler o arquivo de retorno existente: ") +
                         caminhoNativo);
    ArquivoIni ini(parcial);
    QStringList usadas = ini.secoes();
    for (const RegistroArquivo& registro : arquivos)
        usadas << registro.chave.trimmed();
    auto ocupado = [&](const QString& nome) { return usadas.contains(nome, Qt::CaseInsensitive); };
    for (std::size_t i = 0; i < arquivos.size(); ++i) {
        const RegistroArquivo& registro = arquivos[i];
        QString secao = registro.chave;
        if (!ArquivoIni::secaoGravavel(secao)) {
            secao = SecaoRetorno(registro.chave, int(i) + 1, ocupado);
            usadas << secao;
            trocadas.append({registro.chave, secao});
        }
        if (!ini.escreveTexto(secao, QStringLiteral("status"), registro.status))
            throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo de retorno: ") +
                             caminhoNativo);
        // The reason of a failure goes beside its status, in one line of
        // what the file can hold; readers that do not know the key skip it.
        // An entry without one must not keep the reason that an earlier run
        // of the same package left in the file.
        const QString mensagem = registro.status == QLatin1String("OK")
                                     ? QString()
                                     : ArquivoIni::valorLimpo(registro.mensagem);
        const bool gravada = mensagem.isEmpty()
                                 ? ini.apagaChave(secao, QStringLiteral("mensagem"))
                                 : ini.escreveTexto(secao, QStringLiteral("mensagem"), mensagem);
        if (!gravada)
            throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo de retorno: ") +
                             caminhoNativo);
    }
    {
        // The return file is what the updater waits for: on disk before it
        // takes its name.
        QFile gravado(parcial);
        QString erro;
        if (!gravado.open(QIODevice::ReadWrite) || !plataforma::gravaNoDisco(gravado, &erro))
            throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo de retorno: ") +
                             caminhoNativo + QStringLiteral(": ") + erro);
    }
    std::error_code erro;
    std::filesystem::rename(QFile::encodeName(parcial).toStdString(),
                            QFile::encodeName(caminhoNativo).toStdString(), erro);
    if (erro)
        throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo de retorno: ") +
                         QString::fromStdString(erro.message()));
    limpeza.caminho.clear();
    plataforma::gravaPastaNoDisco(QFileInfo(caminhoNativo).absolutePath());
    return trocadas;
}

} // namespace tavik::agente
