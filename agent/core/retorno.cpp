#include "retorno.h"

#include "caminhos.h"
#include "erro.h"
#include "ini/arquivoini.h"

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

void GravaRetorno(const QString& caminhoNativo, const TabelaArquivos& arquivos) {
    if (arquivos.empty())
        return;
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
    for (const RegistroArquivo& registro : arquivos) {
        if (!ini.escreveTexto(registro.chave, QStringLiteral("status"), registro.status))
            throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo de retorno: ") +
                             caminhoNativo);
    }
    std::error_code erro;
    std::filesystem::rename(QFile::encodeName(parcial).toStdString(),
                            QFile::encodeName(caminhoNativo).toStdString(), erro);
    if (erro)
        throw ErroAgente(QStringLiteral("Não foi possível gravar o arquivo de retorno: ") +
                         QString::fromStdString(erro.message()));
    limpeza.caminho.clear();
}

} // namespace tavik::agente
