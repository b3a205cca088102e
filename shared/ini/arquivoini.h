#pragma once

#include <QString>
#include <QStringList>

namespace tavik {

// An INI (Windows profile) file, read and written the way the Windows profile
// functions (GetPrivateProfileString / WritePrivateProfileString) do, as far as
// this system needs for config.ini, the programs' parametros.ini and the
// package and return files. The file holds Windows-1252 bytes.
//
// Reading (each call reads the file afresh, so it sees writes made through any
// other instance):
// - Lines end with "\r\n", "\n" or a lone "\r". Blanks are space, tab and
//   vertical tab.
// - A line whose first non-blank character is '[' is a section header; the name
//   runs to the first ']' (or to the end of the line when there is none), trimmed
//   of blanks; text after the ']' is ignored.
// - A line whose first non-blank character is ';' is a comment. A ';' elsewhere is
//   ordinary text (no comments at the end of a line). '#' is ordinary text.
// - Any other non-blank line inside a section is an entry; when it holds a '=',
//   the key is the text before the first '=' and the value the text after it,
//   both trimmed of blanks. Lines before the first section belong to no section
//   and cannot be read.
// - Section and key names compare without regard to case (Unicode case folding,
//   so "SEÇÃO" matches "seção"); the names passed in are trimmed of blanks.
// - When a section name occurs more than once only its first occurrence is
//   searched; when a key occurs more than once in it, the first one wins.
// - A value enclosed in a matching pair of quotes (" or ', at least two
//   characters) is returned without that outer pair.
//
// Writing changes only the lines concerned; every other byte of the file (other
// sections, comments, blank lines, spacing, line endings, a missing last line
// ending) stays exactly as it was. New lines use the file's line ending (that of
// its first line), "\r\n" when the file has none. The new contents are written to
// a temporary file in the same folder and renamed over the file (QSaveFile), so a
// reader never sees half a file.
class ArquivoIni {
public:
    // caminho: a native file path.
    explicit ArquivoIni(const QString& caminho);

    QString caminho() const { return m_caminho; }

    // The value of the key, or padrao when the file, the section or the key is
    // missing (a line without '=' is not a key).
    QString leTexto(const QString& secao, const QString& chave, const QString& padrao = {}) const;

    // The value read as an integer: decimal with an optional sign, or hexadecimal
    // after "$", "0x" or "0X" (also with a sign). Anything else - empty, a word such
    // as "true", "12abc", a decimal outside the 32-bit range, more than 32 bits of
    // hexadecimal - gives padrao. Like Delphi's StrToInt, hexadecimal is read as a
    // 32-bit pattern, so "$FFFFFFFF" is -1.
    int leInteiro(const QString& secao, const QString& chave, int padrao) const;

    // leInteiro(secao, chave, padrao ? 1 : 0) != 0: 0 is false, any other integer
    // true, a missing key or a non-integer such as "true" gives padrao.
    bool leBooleano(const QString& secao, const QString& chave, bool padrao) const;

    // The section names in file order, as written (trimmed). As with Windows, a
    // name that occurs twice is listed twice.
    QStringList secoes() const;
    // The key names of the (first) section of that name, in file order, as written
    // (trimmed); comments and lines without '=' are not keys. A key that occurs
    // twice is listed twice, as with Windows.
    QStringList chaves(const QString& secao) const;
    bool existeSecao(const QString& secao) const;

    // Like WritePrivateProfileString: creates the file (not its folders), the
    // section and the key as needed.
    // - An existing key (the first occurrence in the first section of that name)
    //   keeps its place: the line becomes name=valor, with the key name as the file
    //   spells it and the line's own line ending.
    // - A new key goes right after the last entry line of the section (right after
    //   the header when it has none), before any comments or blank lines that end
    //   the section.
    // - A new section goes at the end of the file: "[secao]" and "chave=valor",
    //   each followed by the line ending.
    // The value is written as given, and only when it reads back as given.
    // Returns false when the section or key name is empty or cannot be read back
    // as written (a line break anywhere; a ']' in the section name; a '=' in the
    // key name, or a key name that starts with ';' or '['), when the value cannot
    // be read back as written (see valorGravavel), when a name holds a character
    // that Windows-1252 cannot hold (it would be written as '?'), or when the file
    // cannot be read or written. Nothing is written then.
    bool escreveTexto(const QString& secao, const QString& chave, const QString& valor);

    // Whether escreveTexto accepts the text as a value, that is whether it reads
    // back exactly as given: not with a line break (it would end the line), a
    // blank at either end (values are read trimmed), a pair of quotes around the
    // whole ("x" and 'x' read as x), or a character that Windows-1252 cannot hold
    // (it would be written as '?').
    static bool valorGravavel(const QString& valor);

    // What the reader gives back for a value written as it is: without the
    // blanks at either end and without a pair of quotes around the whole.
    static QString comoLido(const QString& valor);

    // A text of the program's own (a reason, a message) made into a value that
    // valorGravavel accepts, keeping as much of it as the file can hold: '?' for
    // what Windows-1252 cannot hold, a blank for each line break, no blanks at
    // either end, and no pair of quotes around the whole (the reader would drop
    // it anyway).
    static QString valorLimpo(const QString& texto);

    // Whether escreveTexto accepts the text as a section name: not empty once
    // trimmed, no ']', no line break, nothing outside Windows-1252. (Like any
    // name, it is written and read back trimmed.)
    static bool secaoGravavel(const QString& secao);

    // Removes every section of that name: its header and its entry lines. As with
    // Windows, comment lines (and blank lines) inside it stay. True when nothing
    // needed removing (no file, no such section); false on an I/O failure.
    bool apagaSecao(const QString& secao);

    // Removes every line of that key from every section of that name. True when
    // nothing needed removing; false on an I/O failure.
    bool apagaChave(const QString& secao, const QString& chave);

    // The integer rule of leInteiro, exposed for tests; false when texto is not an
    // integer.
    static bool converteInteiro(const QString& texto, int* resultado);

private:
    bool le(QString* conteudo) const;
    bool grava(const QString& conteudo) const;

    QString m_caminho;
};

} // namespace tavik
