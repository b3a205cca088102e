#pragma once

#include "apoio_agente.h"
#include "painel_gravador.h"

#include "dcomponent.h"
#include "estado.h"
#include "ini/arquivoini.h"
#include "parametros.h"
#include "transferencia.h"

#include <QDir>
#include <QTemporaryDir>

namespace tavik::teste {

// The run of one package "p" against a server, without a window, in a
// folder of its own.
struct ExecucaoAvulsa {
    QTemporaryDir local;
    PainelGravador painel;
    agente::Transferencia t{&painel};

    ExecucaoAvulsa() {
        dc = new Tdc;
        t.PathPacotes = local.filePath(QStringLiteral("pacotes"));
        t.PathRetorno = local.filePath(QStringLiteral("retorno"));
        QDir().mkpath(t.PathPacotes);
    }
    ~ExecucaoAvulsa() {
        delete dc;
        dc = nullptr;
    }
    ExecucaoAvulsa(const ExecucaoAvulsa&) = delete;
    ExecucaoAvulsa& operator=(const ExecucaoAvulsa&) = delete;

    // The shop's settings name these vendor keys: every download must be
    // signed by one of them; aceitaLegada: minisign's legacy form too.
    void exigeAssinatura(const QString& chavesPublicas, bool aceitaLegada = false) {
        agente::ParametrosAgente parametros;
        parametros.PathPacotes = t.PathPacotes;
        parametros.PathRetorno = t.PathRetorno;
        parametros.ChavePublica = chavesPublicas;
        parametros.AssinaturaLegada = aceitaLegada;
        t.aplicaParametros(parametros);
    }
    // Entries {section, origem, destino, acao}; passive mode.
    void pacote(const QList<QStringList>& entradas, const ServidorFtp& s) {
        ArquivoIni ini(QDir(t.PathPacotes).filePath(QStringLiteral("p.ini")));
        for (const QStringList& e : entradas) {
            ini.escreveTexto(e[0], QStringLiteral("nome"), e[0]);
            ini.escreveTexto(e[0], QStringLiteral("origem"), e[1]);
            ini.escreveTexto(e[0], QStringLiteral("destino"), e[2]);
            ini.escreveTexto(e[0], QStringLiteral("acao"), e[3]);
        }
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("host"), cifraPacote(s.host));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("username"),
                         cifraPacote(s.usuario));
        ini.escreveTexto(QStringLiteral("CONEXAO"), QStringLiteral("password"),
                         cifraPacote(s.senha));
    }
    // Runs whatever packages are there; the return file of "p" without the
    // reasons of failed entries (those stay in retornoCompleto).
    QString roda() {
        painel.log.clear();
        QFile::remove(t.PathRetorno + QStringLiteral("/RETORNOp.ini"));
        t.Processo();
        retornoCompleto =
            QString::fromLatin1(leArquivo(t.PathRetorno + QStringLiteral("/RETORNOp.ini")));
        return semMensagens(retornoCompleto);
    }
    QString retornoCompleto;
    QString executa(const QList<QStringList>& entradas, const ServidorFtp& s) {
        pacote(entradas, s);
        return roda();
    }
};

} // namespace tavik::teste
