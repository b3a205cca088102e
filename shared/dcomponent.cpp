/*
 * Reads config.ini into the global connection settings and holds the installation's cipher.
 * Missing values fall back to defaults, and the account is deciphered before the terminal is
 * loaded.
 */
#include "dcomponent.h"

#include "estado.h"
#include "funcoes.h"
#include "ini/arquivoini.h"
#include "platform/plataforma.h"
#include "segredos.h"

#include <QDir>
#include <QFileInfo>

namespace tavik {

// setKey empties all three cipher forms, so the key is set here before any use.
Tdc::Tdc(QObject* owner) : QObject(owner), Criptografa(this) {
    Criptografa.setKey(QByteArrayLiteral("418062"));
}

void Tdc::LeConfiguracao() {
    const QString caminho = QStringLiteral("\\Tavik_Sistemas\\") + QStringLiteral("config.ini");
    const QString nativo = plataforma::caminhoLocal(caminho);
    if (!QFileInfo(nativo).isFile()) {
        // Where it was looked for is what the support desk asks first.
        dialogos::mensagem(QStringLiteral("Não encontrado arquivo Config.ini\n\nProcurado em: ") +
                           QDir::toNativeSeparators(QFileInfo(nativo).absoluteFilePath()));
        // Returns without touching the settings, so every Conf value keeps what it held before.
        pedeTerminacao();
        return;
    }

    {
        const ArquivoIni ini(nativo);
        const QString secao = QStringLiteral("SECAO");
        ConfProtocolo =
            ini.leTexto(secao, QStringLiteral("conf_protocolo"), QStringLiteral("firebird-2.1"));
        ConfHost = ini.leTexto(secao, QStringLiteral("conf_host"), QStringLiteral("localhost"));
        ConfDatabase = ini.leTexto(secao, QStringLiteral("conf_database"),
                                   QStringLiteral("\\Tavik_Sistemas\\database\\tavik.fdb"));
        // The default account is itself enciphered, kept with the other
        // secrets of the installation.
        const QString segredos = QStringLiteral("SEGURANCA");
        // The SECAO value wins; only when it is absent is the account read from the SEGURANCA
        // section.
        ConfUsuario = ini.leTexto(secao, QStringLiteral("conf_usuario"),
                                  ini.leTexto(segredos, QStringLiteral("conf_usuario")));
        ConfSenha = ini.leTexto(secao, QStringLiteral("conf_senha"),
                                ini.leTexto(segredos, QStringLiteral("conf_senha")));
        ConfPorta = ini.leTexto(secao, QStringLiteral("conf_porta"), QStringLiteral("0"));
        // A limit of 0 or less would mean waiting for ever: the default then.
        const int conexao = ini.leInteiro(secao, QStringLiteral("conf_tempoconexao"), 15);
        const int leitura = ini.leInteiro(secao, QStringLiteral("conf_tempoleitura"), 60);
        // For example, conf_tempoleitura=0 or -5 gives 60, and 30 stays 30.
        ConfTempoConexao = conexao > 0 ? conexao : 15;
        ConfTempoLeitura = leitura > 0 ? leitura : 60;
    }

    // Runs on whichever value was read, from SECAO or SEGURANCA, so both must be stored
    // enciphered.
    ConfUsuario = DecifraConfig(ConfUsuario);
    ConfSenha = DecifraConfig(ConfSenha);

    // Runs only after every setting has been read and the account deciphered.
    CarregaTerminal();
}

} // namespace tavik
