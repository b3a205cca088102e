#include "banco/consulta.h"

#include "banco/conexao.h"
#include "banco/erro.h"
#include "banco/vigia.h"
#include "estado.h"

#include <QSqlError>
#include <QSqlField>

namespace tavik {

Consulta::Consulta(Conexao& c) : conexao(c) {}

Consulta::~Consulta() {
    encerraQuery();
}

void Consulta::defineTexto(const QString& novo) {
    fecha();
    sql = novo;
    parametros.clear();
}

void Consulta::defineParametro(const QString& nome, const QVariant& valor) {
    parametros.insert(nome, valor);
}

template <typename Passo> void Consulta::comLimite(Passo passo) {
    VigiaLeitura vigia(conexao.garanteConexao(), ConfTempoLeitura);
    VigiaLeitura::Desfecho desfecho = VigiaLeitura::Desfecho::NoPrazo;
    try {
        passo();
        desfecho = vigia.encerra();
    } catch (const ErroBanco& erro) {
        desfecho = vigia.encerraAposFalha();
        // The server answered: busy, or waiting on a lock another
        // connection holds. The connection stays good for the next one.
        if (desfecho == VigiaLeitura::Desfecho::Interrompido)
            throw ErroBanco(conexao.mensagemNaoConcluido(ConfTempoLeitura), erro.mensagem());
        if (desfecho != VigiaLeitura::Desfecho::SemResposta)
            throw;
    }
    if (desfecho == VigiaLeitura::Desfecho::SemResposta) {
        // A later statement connects again (when the connection is
        // implicit) instead of failing on a closed one.
        fecha();
        conexao.semResposta(ConfTempoLeitura);
        throw ErroBanco(conexao.mensagemSemResposta(ConfTempoLeitura));
    }
}

void Consulta::prepara() {
    // Not a new connection to the server that just said nothing.
    if (encerraQuery())
        throw ErroBanco(conexao.mensagemSemResposta(ConfTempoLeitura));
    QSqlDatabase& banco = conexao.garanteConexao();
    query = std::make_unique<QSqlQuery>(banco);
    query->setForwardOnly(true);
    if (!query->prepare(sql))
        throw ErroBanco(query->lastError().text());
    for (auto it = parametros.cbegin(); it != parametros.cend(); ++it)
        query->bindValue(QLatin1Char(':') + it.key(), it.value());
}

void Consulta::abre() {
    comLimite([this] {
        prepara();
        if (!query->exec()) {
            const QString erro = query->lastError().text();
            query.reset();
            throw ErroBanco(erro);
        }
        ativa = true;
        temLinha = query->next();
        if (!temLinha)
            falhaNaLeitura();
    });
}

void Consulta::executa() {
    comLimite([this] {
        prepara();
        const bool ok = query->exec();
        const QString erro = ok ? QString() : query->lastError().text();
        query.reset();
        if (!ok)
            throw ErroBanco(erro);
    });
}

void Consulta::fecha() {
    encerraQuery();
}

bool Consulta::encerraQuery() {
    ativa = false;
    temLinha = false;
    if (!query)
        return false;
    // Ending a statement talks to the server too (Firebird frees it and
    // commits), within the same limit; a server that said nothing is left
    // behind with its connection.
    VigiaLeitura vigia(conexao.atual(), ConfTempoLeitura);
    query->finish();
    query.reset();
    if (vigia.encerra() != VigiaLeitura::Desfecho::SemResposta)
        return false;
    conexao.semResposta(ConfTempoLeitura);
    return true;
}

void Consulta::proxima() {
    if (!temLinha)
        return;
    comLimite([this] {
        temLinha = query->next();
        if (!temLinha)
            falhaNaLeitura();
    });
}

void Consulta::falhaNaLeitura() {
    // The end of the rows, or a fetch that failed: only the first is quiet.
    if (query && query->lastError().isValid()) {
        const QString erro = query->lastError().text();
        fecha();
        throw ErroBanco(erro);
    }
}

namespace {
// Firebird's CHAR type; the low bit only says whether nulls are allowed.
constexpr int sqlText = 452;
// The Firebird driver always talks UTF-8, where a character may take up to
// four bytes, and pads CHAR(n) values to 4n blanks. The suite's own layers
// see CHAR(n) as n characters, so the extra padding goes.
QVariant semPreenchimentoExtra(const QSqlField& campo, const QVariant& valor) {
    if ((campo.typeID() & ~1) != sqlText || valor.isNull() || campo.length() <= 0)
        return valor;
    QString texto = valor.toString();
    const qsizetype largura = campo.length() / 4;
    while (texto.size() > largura && texto.endsWith(QLatin1Char(' ')))
        texto.chop(1);
    return texto;
}
} // namespace

QVariant Consulta::campo(const QString& nome) const {
    if (!temLinha || !query)
        return {};
    const QSqlRecord registro = query->record();
    const int indice = registro.indexOf(nome);
    if (indice < 0)
        throw ErroBanco(QStringLiteral("Campo %1 não encontrado").arg(nome));
    const QVariant valor = query->value(indice);
    if (Conexao::falaMySql(conexao.provedor()))
        return valor;
    return semPreenchimentoExtra(registro.field(indice), valor);
}

int Consulta::indiceCampo(const QString& nome) const {
    const int indice = query ? query->record().indexOf(nome) : -1;
    if (indice < 0)
        throw ErroBanco(QStringLiteral("Campo %1 não encontrado").arg(nome));
    return indice;
}

QVariant Consulta::campo(int indice) const {
    if (!temLinha || !query)
        return {};
    const QVariant valor = query->value(indice);
    if (Conexao::falaMySql(conexao.provedor()))
        return valor;
    return semPreenchimentoExtra(query->record().field(indice), valor);
}

bool Consulta::nulo(const QString& nome) const {
    return campo(nome).isNull();
}

QString Consulta::texto(const QString& nome) const {
    const QVariant valor = campo(nome);
    return valor.isNull() ? QString() : valor.toString();
}

qint32 Consulta::inteiro(const QString& nome) const {
    const QVariant valor = campo(nome);
    if (valor.isNull())
        return 0;
    bool ok = false;
    const qint32 numero = valor.toInt(&ok);
    if (!ok)
        throw ErroBanco(
            QStringLiteral("\"%1\" is not a valid integer value").arg(valor.toString()));
    return numero;
}

} // namespace tavik
