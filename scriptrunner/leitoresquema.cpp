#include "leitoresquema.h"

#include <QHash>

namespace tavik::script {

namespace {

QByteArray nome(const Valor& v) {
    return v ? v->trimmed() : QByteArray();
}
int inteiro(const Valor& v) {
    return v ? v->trimmed().toInt() : 0;
}
QByteArray texto(const Valor& v) {
    return v ? *v : QByteArray();
}

bool ehDeSistema(const QByteArray& n) {
    return n.startsWith("RDB$") || n.startsWith("MON$") || n.startsWith("SEC$");
}

struct Campo {
    Tipo tipo;
    int idCharset = -1;
    int idColacao = 0;
    bool naoNulo = false;
    QByteArray padrao, verificacao, computado;
};

class Leitor {
public:
    explicit Leitor(Banco& banco) : banco(banco), tr(banco) {}

    Esquema le() {
        Esquema e;
        const Linha info = consulta("SELECT RDB$GET_CONTEXT('SYSTEM', 'ENGINE_VERSION'), "
                                    "RDB$CHARACTER_SET_NAME FROM RDB$DATABASE")
                               .value(0);
        const QList<QByteArray> versao = nome(info.value(0)).split('.');
        e.versaoMotor = versao.value(0).toInt() * 10 + versao.value(1).toInt();
        e.charsetPadrao = nome(info.value(1));
        leCharsets();
        leCampos(e);
        leRelacoes(e);
        leDependencias(e);
        leIndices();
        leGatilhos(e);
        leRestricoes(e);
        leGeradoresEExcecoes(e);
        leProcedimentos(e);
        tr.confirma();
        return e;
    }

private:
    QList<Linha> consulta(const char* sql) { return executa(banco, tr, sql).linhas; }

    void leCharsets() {
        for (const Linha& l : consulta("SELECT RDB$CHARACTER_SET_ID, RDB$CHARACTER_SET_NAME "
                                       "FROM RDB$CHARACTER_SETS"))
            charsets.insert(inteiro(l[0]), nome(l[1]));
        for (const Linha& l : consulta("SELECT RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, "
                                       "RDB$COLLATION_NAME FROM RDB$COLLATIONS"))
            colacoes.insert(chaveColacao(inteiro(l[0]), inteiro(l[1])), nome(l[2]));
    }
    static qint64 chaveColacao(int charset, int colacao) {
        return (static_cast<qint64>(charset) << 32) | static_cast<quint32>(colacao);
    }
    QByteArray nomeColacao(int charset, int colacao) const {
        return colacao ? colacoes.value(chaveColacao(charset, colacao)) : QByteArray();
    }

    void leCampos(Esquema& e) {
        for (const Linha& l : consulta(
                 "SELECT RDB$FIELD_NAME, RDB$FIELD_TYPE, RDB$FIELD_SUB_TYPE, RDB$FIELD_LENGTH, "
                 "RDB$CHARACTER_LENGTH, RDB$FIELD_SCALE, RDB$FIELD_PRECISION, "
                 "RDB$CHARACTER_SET_ID, RDB$COLLATION_ID, RDB$NULL_FLAG, RDB$DEFAULT_SOURCE, "
                 "RDB$VALIDATION_SOURCE, RDB$COMPUTED_SOURCE, RDB$SEGMENT_LENGTH "
                 "FROM RDB$FIELDS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            Campo c;
            c.tipo.codigo = inteiro(l[1]);
            c.tipo.subtipo = inteiro(l[2]);
            c.tipo.tamanho = inteiro(l[3]);
            c.tipo.caracteres = inteiro(l[4]);
            c.tipo.escala = inteiro(l[5]);
            c.tipo.precisao = inteiro(l[6]);
            c.tipo.segmento = inteiro(l[13]);
            const bool temCharset = c.tipo.codigo == 14 || c.tipo.codigo == 37 ||
                                    c.tipo.codigo == 40 ||
                                    (c.tipo.codigo == 261 && c.tipo.subtipo == 1);
            if (temCharset && l[7]) {
                c.idCharset = inteiro(l[7]);
                c.tipo.charset = charsets.value(c.idCharset);
                c.idColacao = inteiro(l[8]);
                c.tipo.colacao = nomeColacao(c.idCharset, c.idColacao);
            }
            if (temCharset && c.tipo.caracteres == 0 && c.tipo.codigo != 261)
                c.tipo.caracteres = c.tipo.tamanho; // single-byte sets store no length
            c.naoNulo = inteiro(l[9]) != 0;
            c.padrao = texto(l[10]).trimmed();
            c.verificacao = texto(l[11]).trimmed();
            c.computado = texto(l[12]).trimmed();
            const QByteArray n = nome(l[0]);
            campos.insert(n, c);
            if (!ehDeSistema(n)) {
                Dominio d;
                d.nome = n;
                d.tipo = c.tipo;
                d.padrao = c.padrao;
                d.naoNulo = c.naoNulo;
                d.verificacao = c.verificacao;
                e.dominios.insert(n, d);
            }
        }
    }

    void leRelacoes(Esquema& e) {
        QHash<QByteArray, bool> ehVisao;
        for (const Linha& l :
             consulta("SELECT RDB$RELATION_NAME, IIF(RDB$VIEW_BLR IS NULL, 0, 1), RDB$VIEW_SOURCE "
                      "FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            const QByteArray n = nome(l[0]);
            if (inteiro(l[1])) {
                Visao v;
                v.nome = n;
                v.fonte = texto(l[2]).trimmed();
                e.visoes.insert(n, v);
            } else {
                Tabela t;
                t.nome = n;
                e.tabelas.insert(n, t);
            }
        }
        for (const Linha& l :
             consulta("SELECT RF.RDB$RELATION_NAME, RF.RDB$FIELD_NAME, RF.RDB$FIELD_POSITION, "
                      "RF.RDB$FIELD_SOURCE, RF.RDB$NULL_FLAG, RF.RDB$DEFAULT_SOURCE, "
                      "RF.RDB$COLLATION_ID FROM RDB$RELATION_FIELDS RF "
                      "JOIN RDB$RELATIONS R ON R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
                      "WHERE COALESCE(R.RDB$SYSTEM_FLAG, 0) = 0 "
                      "ORDER BY RF.RDB$RELATION_NAME, RF.RDB$FIELD_POSITION, RF.RDB$FIELD_NAME")) {
            const QByteArray relacao = nome(l[0]);
            if (auto v = e.visoes.find(relacao); v != e.visoes.end()) {
                v->colunas.append(nome(l[1]));
                continue;
            }
            auto t = e.tabelas.find(relacao);
            if (t == e.tabelas.end())
                continue;
            Coluna c;
            c.nome = nome(l[1]);
            c.posicao = inteiro(l[2]);
            const QByteArray fonte = nome(l[3]);
            const Campo campo = campos.value(fonte);
            if (!ehDeSistema(fonte))
                c.dominio = fonte;
            c.tipo = campo.tipo;
            if (l[6] && campo.idCharset >= 0)
                c.tipo.colacao = nomeColacao(campo.idCharset, inteiro(l[6]));
            c.padrao = texto(l[5]).trimmed();
            c.naoNulo = inteiro(l[4]) != 0;
            c.computado = campo.computado;
            t->colunas.append(c);
        }
    }

    void leDependencias(Esquema& e) {
        // Type 1 is a view, 5 a procedure: what a view reads besides tables.
        for (const Linha& l : consulta(
                 "SELECT DISTINCT RDB$DEPENDENT_NAME, RDB$DEPENDED_ON_NAME FROM RDB$DEPENDENCIES "
                 "WHERE RDB$DEPENDENT_TYPE = 1 AND RDB$DEPENDED_ON_TYPE IN (0, 1, 5)")) {
            auto v = e.visoes.find(nome(l[0]));
            if (v != e.visoes.end() && nome(l[1]) != v->nome)
                v->dependeDe.insert(nome(l[1]));
        }
    }

    void leIndices() {
        for (const Linha& l : consulta("SELECT RDB$INDEX_NAME, RDB$FIELD_NAME FROM "
                                       "RDB$INDEX_SEGMENTS ORDER BY RDB$INDEX_NAME, "
                                       "RDB$FIELD_POSITION"))
            segmentos[nome(l[0])].append(nome(l[1]));
        for (const Linha& l :
             consulta("SELECT RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$UNIQUE_FLAG, RDB$INDEX_TYPE, "
                      "RDB$INDEX_INACTIVE, RDB$EXPRESSION_SOURCE, COALESCE(RDB$SYSTEM_FLAG, 0) "
                      "FROM RDB$INDICES")) {
            if (inteiro(l[6]) != 0)
                continue;
            Indice i;
            i.nome = nome(l[0]);
            i.tabela = nome(l[1]);
            i.unico = inteiro(l[2]) != 0;
            i.descendente = inteiro(l[3]) != 0;
            i.ativo = inteiro(l[4]) == 0;
            i.expressao = texto(l[5]).trimmed();
            i.colunas = segmentos.value(i.nome);
            indices.insert(i.nome, i);
        }
    }

    void leGatilhos(Esquema& e) {
        for (const Linha& l :
             consulta("SELECT RDB$TRIGGER_NAME, RDB$RELATION_NAME, RDB$TRIGGER_TYPE, "
                      "RDB$TRIGGER_SEQUENCE, RDB$TRIGGER_INACTIVE, RDB$TRIGGER_SOURCE, "
                      "COALESCE(RDB$SYSTEM_FLAG, 0) FROM RDB$TRIGGERS "
                      "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) IN (0, 3)")) {
            Gatilho g;
            g.nome = nome(l[0]);
            g.tabela = nome(l[1]);
            g.tipo = inteiro(l[2]);
            g.sequencia = inteiro(l[3]);
            g.inativo = inteiro(l[4]) != 0;
            g.fonte = texto(l[5]).trimmed();
            if (inteiro(l[6]) == 0 && !ehDeSistema(g.tabela))
                e.gatilhos.insert(g.nome, g);
            fontesDeGatilho.insert(g.nome, g.fonte);
        }
    }

    void leRestricoes(Esquema& e) {
        QHash<QByteArray, QByteArray> verificacoes;
        for (const Linha& l : consulta("SELECT RDB$CONSTRAINT_NAME, RDB$TRIGGER_NAME FROM "
                                       "RDB$CHECK_CONSTRAINTS")) {
            const QByteArray gatilho = nome(l[1]);
            // Check constraints live in two system triggers; the generated
            // trigger names never collide with a user trigger's.
            e.gatilhos.remove(gatilho);
            if (fontesDeGatilho.contains(gatilho) && !verificacoes.contains(nome(l[0])))
                verificacoes.insert(nome(l[0]), fontesDeGatilho.value(gatilho));
        }
        struct Bruta {
            Restricao r;
            QByteArray unicaReferida;
        };
        QList<Bruta> brutas;
        QHash<QByteArray, qsizetype> porNome;
        QSet<QByteArray> indicesDeRestricao;
        for (const Linha& l : consulta(
                 "SELECT RC.RDB$CONSTRAINT_NAME, RC.RDB$CONSTRAINT_TYPE, RC.RDB$RELATION_NAME, "
                 "RC.RDB$INDEX_NAME, REF.RDB$CONST_NAME_UQ, REF.RDB$UPDATE_RULE, "
                 "REF.RDB$DELETE_RULE FROM RDB$RELATION_CONSTRAINTS RC "
                 "LEFT JOIN RDB$REF_CONSTRAINTS REF "
                 "ON REF.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME")) {
            Bruta b;
            b.r.nome = nome(l[0]);
            b.r.tipo = nome(l[1]);
            b.r.tabela = nome(l[2]);
            b.r.indice = nome(l[3]);
            if (!b.r.indice.isEmpty())
                indicesDeRestricao.insert(b.r.indice);
            if (!e.tabelas.contains(b.r.tabela))
                continue;
            if (b.r.tipo != "PRIMARY KEY" && b.r.tipo != "UNIQUE" && b.r.tipo != "FOREIGN KEY" &&
                b.r.tipo != "CHECK")
                continue;
            const Indice indice = indices.value(b.r.indice);
            b.r.colunas = indice.colunas;
            b.r.indiceDescendente = indice.descendente;
            b.unicaReferida = nome(l[4]);
            b.r.regraUpdate = l[5] ? nome(l[5]) : QByteArray("RESTRICT");
            b.r.regraDelete = l[6] ? nome(l[6]) : QByteArray("RESTRICT");
            if (b.r.tipo == "CHECK")
                b.r.fonte = verificacoes.value(b.r.nome);
            porNome.insert(b.r.nome, brutas.size());
            brutas.append(b);
        }
        for (Bruta& b : brutas) {
            if (b.r.tipo == "FOREIGN KEY" && porNome.contains(b.unicaReferida)) {
                const Restricao& ref = brutas[porNome.value(b.unicaReferida)].r;
                b.r.tabelaReferida = ref.tabela;
                b.r.colunasReferidas = ref.colunas;
            }
            e.restricoes.append(b.r);
        }
        for (const Indice& i : std::as_const(indices))
            if (!indicesDeRestricao.contains(i.nome) && e.tabelas.contains(i.tabela))
                e.indices.insert(i.nome, i);
    }

    void leGeradoresEExcecoes(Esquema& e) {
        for (const Linha& l : consulta("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            const QByteArray n = nome(l[0]);
            if (!ehDeSistema(n))
                e.geradores.insert(n, Gerador{n});
        }
        for (const Linha& l : consulta("SELECT RDB$EXCEPTION_NAME, RDB$MESSAGE FROM "
                                       "RDB$EXCEPTIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")) {
            const QByteArray n = nome(l[0]);
            e.excecoes.insert(n, Excecao{n, texto(l[1])});
        }
    }

    void leProcedimentos(Esquema& e) {
        // Packaged routines (Firebird 3) belong to their package, not here.
        const bool comPacotes = e.versaoMotor >= 30;
        const char* sqlProcedimentos =
            comPacotes ? "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$PACKAGE_NAME IS NULL"
                       : "SELECT RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE FROM RDB$PROCEDURES "
                         "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0";
        for (const Linha& l : consulta(sqlProcedimentos)) {
            Procedimento p;
            p.nome = nome(l[0]);
            p.fonte = texto(l[1]).trimmed();
            e.procedimentos.insert(p.nome, p);
        }
        const char* sqlParametros =
            comPacotes ? "SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE, "
                         "RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, "
                         "RDB$PARAMETER_MECHANISM FROM RDB$PROCEDURE_PARAMETERS "
                         "WHERE RDB$PACKAGE_NAME IS NULL "
                         "ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER"
                       : "SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE, "
                         "RDB$FIELD_SOURCE, RDB$DEFAULT_SOURCE, RDB$NULL_FLAG, "
                         "RDB$PARAMETER_MECHANISM FROM RDB$PROCEDURE_PARAMETERS "
                         "ORDER BY RDB$PROCEDURE_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER";
        for (const Linha& l : consulta(sqlParametros)) {
            auto p = e.procedimentos.find(nome(l[0]));
            if (p == e.procedimentos.end())
                continue;
            Parametro par;
            par.nome = nome(l[1]);
            const QByteArray fonte = nome(l[3]);
            if (ehDeSistema(fonte)) {
                const Tipo t = campos.value(fonte).tipo;
                par.tipo = t.texto();
                if (!t.colacao.isEmpty())
                    par.tipo += " COLLATE " + identificador(t.colacao);
            } else {
                par.tipo = (inteiro(l[6]) == 1 ? "TYPE OF " : "") + identificador(fonte);
            }
            par.padrao = texto(l[4]).trimmed();
            par.naoNulo = inteiro(l[5]) != 0;
            (inteiro(l[2]) == 0 ? p->entradas : p->saidas).append(par);
        }
    }

    Banco& banco;
    Transacao tr;
    QHash<int, QByteArray> charsets;
    QHash<qint64, QByteArray> colacoes;
    QHash<QByteArray, Campo> campos;
    QHash<QByteArray, QList<QByteArray>> segmentos;
    QMap<QByteArray, Indice> indices;
    QHash<QByteArray, QByteArray> fontesDeGatilho;
};

} // namespace

Esquema leEsquema(Banco& banco) {
    return Leitor(banco).le();
}

} // namespace tavik::script
