#pragma once

#include <QByteArray>
#include <QList>

// Cuts a Firebird script into its statements the way the command-line
// tools do: a statement ends at the current terminator (";" until SET TERM
// names another), and a terminator inside a comment, a string literal
// ('…', q'{…}') or a quoted identifier ("…") does not count.
namespace tavik::script {

struct Instrucao {
    QByteArray texto; // without the terminator, trimmed, leading comments skipped
    int linha = 0;    // 1-based line of its first character
};

class LeitorScript {
public:
    explicit LeitorScript(QByteArray texto);

    // The next statement; false at the end of the text. SET TERM statements
    // are consumed here and never answered.
    bool proxima(Instrucao& instrucao);

    // A SET TERM whose new terminator is missing.
    struct ErroTerminador {
        int linha;
    };

private:
    void pulaEspacosEComentarios();
    bool pulaComentario();
    void avanca(qsizetype n);

    QByteArray texto;
    QByteArray terminador = QByteArrayLiteral(";");
    qsizetype pos = 0;
    int linha = 1;
};

// The text without the UTF-8 byte order mark that some editors put first.
QByteArray semMarcaDeOrdem(const QByteArray& texto);

// The text without its leading blanks and comments, for recognising a
// statement by its first words.
QByteArray semComentariosIniciais(const QByteArray& texto);
// The statement's words in upper case, split at blanks, up to `maximo`.
QList<QByteArray> primeirasPalavras(const QByteArray& texto, int maximo);

} // namespace tavik::script
