/*
 * Runs one publication end to end. It reads the server's signed index, plans the release against
 * it and the archive, and prints every file, module row and transfer cost. Unless this is a dry
 * run or nothing changed, it uploads everything under temporary names and renames it into place
 * with the index last. Only then does it record the index in the archive, update the registry and
 * delete files the new index no longer lists. Each stage runs only after the previous one
 * succeeded, so a failure leaves the earlier state visible.
 */
#include "publicacao.h"

#include "acervo.h"
#include "assinador.h"
#include "plano.h"
#include "registro.h"
#include "servidorftp.h"

#include <optional>

namespace tavik::publica {

namespace {

const QString NomeIndice = QStringLiteral("indice.ini");
// One mebibyte: an index larger than this is not read from the server.
constexpr qint64 LimiteIndice = 1024 * 1024;
// A file that the server holds from before there was an index.
constexpr qint64 LimiteArquivo = qint64(1) << 31;
// The script tool travels with the database rows, not as a module.
const QString FerramentaScript = QStringLiteral("IBEScript.exe");
const QStringList ArquivosSchema{QStringLiteral("DB_metadata.sql"),
                                 QStringLiteral("DB_transmissao.sql")};

// Twelve leading hex digits are enough to tell versions apart in the printed report.
QString curto(const QString& sha) {
    return sha.left(12);
}

// A missing index means a first publication. One that exists but cannot be parsed stops the run
// rather than being overwritten.
std::optional<IndicePublicacao> indiceDoServidor(PastaRemota& remota) {
    const auto texto = remota.le(NomeIndice, LimiteIndice);
    if (!texto)
        return std::nullopt;
    auto indice = IndicePublicacao::le(*texto);
    if (!indice)
        throw ErroPublicacao(QStringLiteral("O ") + remota.caminho(NomeIndice) +
                             QStringLiteral(" do servidor não pôde ser lido"));
    return indice;
}

// Any ".exe" in any case counts as a module except the script tool, so "Caixa.EXE" is one and
// "ibescript.exe" is not.
bool ehModulo(const QString& nome) {
    return nome.endsWith(QStringLiteral(".exe"), Qt::CaseInsensitive) &&
           nome.compare(FerramentaScript, Qt::CaseInsensitive) != 0;
}

// A linear scan because the registry's names may differ in case from the file names, and QMap
// lookups are case-sensitive.
std::optional<QString> versaoRegistrada(const QMap<QString, QString>& versoes,
                                        const QString& nome) {
    for (auto i = versoes.cbegin(); i != versoes.cend(); ++i)
        if (i.key().compare(nome, Qt::CaseInsensitive) == 0)
            return i.value();
    return std::nullopt;
}

// The module rows that the changed executables ask for.
std::vector<ModuloPublicado> modulosDoPlano(const PlanoPublicacao& plano,
                                            const QMap<QString, QString>& versoes,
                                            const QMap<QString, QString>& diretorios,
                                            QTextStream& saida) {
    std::vector<ModuloPublicado> modulos;
    for (const ArquivoDoPlano& a : plano.arquivos) {
        if (!plano.mudou(a.entrada.nome) || !ehModulo(a.entrada.nome))
            continue;
        ModuloPublicado m;
        // Drops the ".exe" suffix checked by ehModulo: "Caixa.exe" gives the row name "Caixa".
        m.nome = a.entrada.nome.chopped(4);
        m.versao = a.versao;
        if (m.versao.isEmpty())
            throw ErroPublicacao(QStringLiteral("Módulo sem versão no executável: ") +
                                 a.entrada.nome);
        const auto registrada = versaoRegistrada(versoes, m.nome);
        // A module with no row is inserted, and only then is MV_DIRETORIO required. The
        // --diretorio lookup uses the name exactly as cut from the file.
        m.novo = !registrada;
        if (m.novo) {
            m.diretorio = diretorios.value(m.nome);
            if (m.diretorio.isEmpty())
                throw ErroPublicacao(QStringLiteral("Módulo novo sem MV_DIRETORIO (--diretorio ") +
                                     m.nome + QStringLiteral("=<pasta>): ") + a.entrada.nome);
        }
        saida << "  MV_MODULOVERSAO " << m.nome << ": " << (m.novo ? "(novo) " : "")
              << registrada.value_or(QString()) << " -> " << m.versao
              << (m.novo ? QStringLiteral(" em ") + m.diretorio : QString()) << "\n";
        // The row is still written, but a version equal to the registered one is flagged because
        // shops compare versions, not hashes.
        if (registrada && *registrada == m.versao)
            saida << "    Aviso: a versão não mudou; o Novarel das lojas não oferecerá este "
                     "arquivo\n";
        modulos.push_back(m);
    }
    return modulos;
}

const char* textoEstado(EstadoArquivo e) {
    switch (e) {
    case EstadoArquivo::Novo:
        return "novo";
    case EstadoArquivo::Alterado:
        return "alterado";
    case EstadoArquivo::Igual:
        return "igual";
    case EstadoArquivo::Mantido:
        return "mantido (fora da pasta da versão)";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

void imprimeArquivos(const PlanoPublicacao& plano, QTextStream& saida) {
    for (const ArquivoDoPlano& a : plano.arquivos) {
        saida << "  " << a.entrada.nome << ": " << textoEstado(a.estado);
        // Sizes, hashes and patches are printed only for files that are sent; unchanged and kept
        // files show just their state.
        if (plano.mudou(a.entrada.nome)) {
            saida << ", " << a.entrada.tamanho << " bytes, sha256 " << curto(a.entrada.sha256)
                  << (a.versao.isEmpty() ? QString() : QStringLiteral(", versão ") + a.versao)
                  << ", compactado " << a.entrada.tamanhoZst << " bytes";
            for (const PatchPublicado& p : a.entrada.patches)
                saida << "\n    patch de " << curto(p.sha256Antigo) << ": " << p.tamanho
                      << " bytes";
            for (const QString& base : a.basesAusentes)
                saida << "\n    sem patch de " << curto(base) << " (versão ausente do acervo)";
        }
        saida << "\n";
    }
}

// The bytes a shop on each earlier release would move, newest first.
void imprimeCustos(const PlanoPublicacao& plano, std::vector<IndicePublicacao> anteriores,
                   int historico, QTextStream& saida) {
    // anteriores is taken as oldest first. The server's current index is appended when the
    // archive's newest one is not it, so the release shops hold now is always costed.
    if (plano.anterior &&
        (anteriores.empty() || anteriores.back().sequencia != plano.anterior->sequencia))
        anteriores.push_back(*plano.anterior);
    saida << "Bytes que uma loja moveria:\n";
    int mostrados = 0;
    // Counting from zero with "<=" shows up to historico + 1 releases: with historico 5, the six
    // newest.
    for (auto i = anteriores.rbegin(); i != anteriores.rend() && mostrados <= historico;
         ++i, ++mostrados) {
        const Custo c = CustoParaChegar(plano.novo, &*i);
        saida << "  da publicação " << i->sequencia << " (" << i->data.toString(Qt::ISODate)
              << "): " << c.bytes << " bytes (" << c.porDiferenca << " por diferença, "
              << c.compactados << " compactados)\n";
    }
    const Custo tudo = CustoParaChegar(plano.novo, nullptr);
    saida << "  sem publicação anterior: " << tudo.bytes << " bytes (" << tudo.compactados
          << " compactados)\n";
}

// Used only after a failed upload, so errors here are swallowed to keep the upload's own message.
void apagaTemporarios(PastaRemota& remota, const QStringList& nomes) {
    for (const QString& nome : nomes) {
        try {
            remota.apaga(nome);
        } catch (const ErroPublicacao&) {
            // What cannot be deleted only takes room: it is never read.
        }
    }
}

// Sends everything under temporary names, then renames it into place with
// the index last: until that rename the old release is the one shops see.
void envia(PastaRemota& remota, const std::vector<Envio>& envios, qint64 sequencia,
           QTextStream& saida) {
    remota.reconecta();
    QStringList enviados;
    for (const Envio& e : envios) {
        // For example "Caixa.exe" in publication 12 goes up as "Caixa.exe.publicando12", a name no
        // index lists.
        const QString temporario = NomeTemporario(e.nome, sequencia);
        try {
            remota.envia(temporario, e.local);
        } catch (const ErroPublicacao& erro) {
            // Only the temporary files already sent are removed. No real name has been touched
            // yet, so the message can promise nothing changed.
            apagaTemporarios(remota, enviados);
            throw ErroPublicacao(erro.mensagem() +
                                 QStringLiteral("\nPublicação interrompida: nada foi trocado no "
                                                "servidor nem no registro."));
        }
        enviados << temporario;
        saida << "  enviado " << e.nome << " (" << e.tamanho << " bytes)\n";
        saida.flush();
    }
    // The renames run in the order given, so the index, pushed last by enviaComIndice, is replaced
    // only after every file it lists is in place. A failure midway keeps the old index, and the
    // count tells how many files were swapped.
    for (size_t i = 0; i < envios.size(); ++i) {
        try {
            remota.renomeia(enviados[qsizetype(i)], envios[i].nome);
        } catch (const ErroPublicacao& erro) {
            throw ErroPublicacao(erro.mensagem() +
                                 QStringLiteral("\nPublicação incompleta: %1 de %2 arquivos "
                                                "trocados, índice anterior mantido; publique "
                                                "de novo.")
                                     .arg(i)
                                     .arg(envios.size()));
        }
    }
}

// The release's files, then its index and the index's signature.
void enviaComIndice(PastaRemota& remota, PlanoPublicacao& plano, const Assinador& assinador,
                    QTextStream& saida) {
    // A copy, so the index and its signature are sent without being added to the plan's own list.
    std::vector<Envio> envios = plano.envios;
    const QByteArray indice = plano.novo.texto();
    // The signature covers the exact bytes uploaded as the index and is pushed before the index,
    // so it is renamed into place first.
    envios.push_back(
        plano.prepara(NomeIndice + QStringLiteral(".minisig"),
                      assinador.assina(indice, NomeIndice, plano.novo.data.toSecsSinceEpoch())));
    envios.push_back(plano.prepara(NomeIndice, indice));
    envia(remota, envios, plano.novo.sequencia, saida);
}

void gravaRegistro(Registro& registro, const std::vector<ModuloPublicado>& modulos,
                   bool schemaMudou, qint64 sequencia, QTextStream& saida) {
    try {
        registro.grava(modulos, QDateTime::currentDateTime(), schemaMudou);
    } catch (const ErroPublicacao& e) {
        throw ErroPublicacao(e.mensagem() +
                             QStringLiteral("\nOs arquivos da publicação %1 já estão no "
                                            "servidor; o registro não foi alterado.")
                                 .arg(sequencia));
    }
    saida << "Registro atualizado.\n";
}

void apagaObsoletos(PastaRemota& remota, const QStringList& obsoletos, QTextStream& saida) {
    for (const QString& nome : obsoletos) {
        try {
            remota.apaga(nome);
            saida << "  apagado " << nome << "\n";
        } catch (const ErroPublicacao& e) {
            saida << "  Aviso: " << e.mensagem() << "\n";
        }
    }
}

} // namespace

// The sequence in the name keeps uploads of different publications from colliding on the server.
QString NomeTemporario(const QString& nome, qint64 sequencia) {
    return nome + QStringLiteral(".publicando") + QString::number(sequencia);
}

void Publica(const OpcoesPublicacao& op, QTextStream& saida) {
    const Assinador assinador = Assinador::leArquivo(op.chaveSecreta, op.pedeSenha);
    ConexaoFtp conexao = ConexaoFtp::le(op.conexao);
    conexao.certificados = op.certificados;
    PastaRemota remota(conexao, op.pastaRemota);
    Acervo acervo(op.acervo, op.simulacao);

    EntradaPlano entrada;
    entrada.pastaRelease = op.pastaRelease;
    entrada.anterior = indiceDoServidor(remota);
    // One more than the highest of the server's index and the archive: server 7 and archive 9 give
    // 10, so a number is never reused even if the server's index was lost.
    entrada.sequencia =
        std::max(entrada.anterior ? entrada.anterior->sequencia : 0, acervo.maiorSequencia()) + 1;
    entrada.data = QDateTime::currentDateTimeUtc();
    entrada.historico = op.historico;
    // The lambda captures remota by reference. It is used only inside Planeja, while remota is
    // alive, and reads at most 2 GiB.
    entrada.baixaAtual = [&remota](const QString& nome) { return remota.le(nome, LimiteArquivo); };
    PlanoPublicacao plano = Planeja(entrada, acervo, assinador);

    saida << (op.simulacao ? "Simulação da publicação " : "Publicação ") << plano.novo.sequencia
          << " em " << remota.caminho(QString()) << "\n";
    imprimeArquivos(plano, saida);

    std::optional<Registro> registro;
    std::vector<ModuloPublicado> modulos;
    bool schemaMudou = false;
    // The registry is read even in a dry run, so the module rows it would write are printed.
    if (!op.registro.isEmpty()) {
        registro.emplace(ConfigRegistro::le(op.registro));
        saida << "Registro:\n";
        modulos = modulosDoPlano(plano, registro->versoes(), op.diretorios, saida);
        // The schema date changes when either SQL script is among the files being sent.
        for (const QString& nome : ArquivosSchema)
            schemaMudou = schemaMudou || plano.mudou(nome);
        if (schemaMudou)
            saida << "  SIDB_VERSAOMETADATA: nova data do schema\n";
    }
    imprimeCustos(plano, acervo.indices(), op.historico, saida);
    if (!plano.obsoletos.isEmpty())
        saida << "Deixam de ser oferecidos: " << plano.obsoletos.join(QStringLiteral(", ")) << "\n";
    // A dry run stops after the report, before anything is uploaded.
    if (op.simulacao)
        return;
    // No changed file means no new index: the server keeps the current sequence.
    if (plano.envios.empty()) {
        saida << "Nada mudou: nada foi publicado.\n";
        return;
    }

    enviaComIndice(remota, plano, assinador, saida);
    // The index is archived only after the renames succeeded, so the archive never lists a
    // publication the server lacks.
    acervo.guardaIndice(plano.novo);
    saida << "Arquivos no lugar: publicação " << plano.novo.sequencia << "\n";
    // Written after the files are live, so shops are never told of a version the server does not
    // offer yet.
    if (registro)
        gravaRegistro(*registro, modulos, schemaMudou, plano.novo.sequencia, saida);
    // Deleted last, once the new index no longer lists them. Failures are only warnings.
    apagaObsoletos(remota, plano.obsoletos, saida);
}

} // namespace tavik::publica
