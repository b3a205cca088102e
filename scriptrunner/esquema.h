#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>

// A database's schema as its system tables describe it: only what the
// change script needs, names trimmed, source texts as stored.
namespace tavik::script {

// A data type as RDB$FIELDS holds it.
struct Tipo {
    int codigo = 0; // RDB$FIELD_TYPE
    int subtipo = 0;
    int tamanho = 0;    // bytes
    int caracteres = 0; // CHAR/VARCHAR length in characters
    int escala = 0;
    int precisao = 0;
    int segmento = 0;
    QByteArray charset;       // name; empty for types without one
    QByteArray colacao;       // empty when it is the character set's default
    QByteArray texto() const; // "VARCHAR(20) CHARACTER SET WIN1252", "NUMERIC(15,2)", …
    bool operator==(const Tipo& o) const { return texto() == o.texto() && colacao == o.colacao; }
};

struct Dominio {
    QByteArray nome;
    Tipo tipo;
    QByteArray padrao; // "DEFAULT …" as stored, or empty
    bool naoNulo = false;
    QByteArray verificacao; // "CHECK (…)" or empty
};

struct Coluna {
    QByteArray nome;
    int posicao = 0;
    QByteArray dominio; // a user domain, or empty for a column of its own type
    Tipo tipo;          // the effective type (the domain's when there is one)
    QByteArray padrao;  // the column's own "DEFAULT …"
    bool naoNulo = false;
    QByteArray computado; // "(expression)" of a COMPUTED BY column
};

struct Tabela {
    QByteArray nome;
    QList<Coluna> colunas; // by position
    const Coluna* coluna(const QByteArray& nome) const;
};

// PRIMARY KEY, UNIQUE, FOREIGN KEY or CHECK.
struct Restricao {
    QByteArray nome;
    QByteArray tipo;
    QByteArray tabela;
    QList<QByteArray> colunas;
    QByteArray tabelaReferida;
    QList<QByteArray> colunasReferidas;
    QByteArray regraUpdate, regraDelete; // "RESTRICT" when none was given
    QByteArray indice;                   // supporting index
    bool indiceDescendente = false;
    QByteArray fonte; // "CHECK (…)"
    // What makes two constraints the same, whatever their generated names.
    QByteArray assinatura() const;
};

struct Indice {
    QByteArray nome;
    QByteArray tabela;
    QList<QByteArray> colunas;
    QByteArray expressao; // COMPUTED BY (…) indices
    bool unico = false;
    bool descendente = false;
    bool ativo = true;
    QByteArray definicao() const; // everything but the active state
};

struct Gerador {
    QByteArray nome;
};

struct Excecao {
    QByteArray nome;
    QByteArray mensagem;
};

struct Visao {
    QByteArray nome;
    QList<QByteArray> colunas;
    QByteArray fonte;
    QSet<QByteArray> dependeDe; // other views and procedures it reads
};

struct Parametro {
    QByteArray nome;
    QByteArray tipo; // as declared: a type, a domain or "TYPE OF domain"
    QByteArray padrao;
    bool naoNulo = false;
    QByteArray texto() const;
};

struct Procedimento {
    QByteArray nome;
    QList<Parametro> entradas, saidas;
    QByteArray fonte;             // from after AS
    QByteArray cabecalho() const; // "(A INTEGER) RETURNS (B …)"
};

struct Gatilho {
    QByteArray nome;
    QByteArray tabela; // empty for a database trigger
    int tipo = 0;
    int sequencia = 0;
    bool inativo = false;
    QByteArray fonte;          // from AS on
    QByteArray evento() const; // "BEFORE INSERT OR UPDATE", "ON CONNECT", …
};

struct Esquema {
    int versaoMotor = 0; // server version, major * 10 + minor (25, 30)
    QByteArray charsetPadrao;
    QMap<QByteArray, Dominio> dominios;
    QMap<QByteArray, Tabela> tabelas;
    QList<Restricao> restricoes;
    QMap<QByteArray, Indice> indices;
    QMap<QByteArray, Gerador> geradores;
    QMap<QByteArray, Excecao> excecoes;
    QMap<QByteArray, Visao> visoes;
    QMap<QByteArray, Procedimento> procedimentos;
    QMap<QByteArray, Gatilho> gatilhos;
};

// A name as it must be written in a statement: bare when it is an upper-case
// plain name that is no reserved word, otherwise between double quotes.
QByteArray identificador(const QByteArray& nome);
// A text as an SQL string literal.
QByteArray literal(const QByteArray& texto);
// Source texts compare without regard to line ends and surrounding blanks.
QByteArray normalizaFonte(const QByteArray& fonte);

} // namespace tavik::script
