/*
 * Writes and reads the text of a publication index. texto emits [INDICE] and then one section per
 * file in name order, converted with paraAnsi, with CR LF line ends. le copies the text into a
 * temporary file for the shared INI reader and rejects the whole index if any file section is
 * malformed. arquivo finds entries without regard to case. NomePublicavel keeps release names from
 * clashing with the publication's own files or breaking INI syntax. Sha256 gives the lower-case
 * digests used in the index and as archive file names.
 */
#include "indice.h"

#include "ansi.h"
#include "ini/arquivoini.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>

namespace tavik::publica {

namespace {

const QString SecaoIndice = QStringLiteral("INDICE");
const char* const FormatoData = "yyyy-MM-ddTHH:mm:ssZ";

bool shaValido(const QString& texto) {
    // Exactly 64 lower-case hex digits. An upper-case digest does not match.
    static const QRegularExpression padrao(QStringLiteral("^[0-9a-f]{64}$"));
    return padrao.match(texto).hasMatch();
}

qint64 numero(const ArquivoIni& ini, const QString& secao, const QString& chave) {
    bool ok = false;
    const qint64 valor = ini.leTexto(secao, chave).toLongLong(&ok);
    // A missing, non-numeric or negative value becomes -1, so callers reject it with a single < 0
    // test.
    return ok && valor >= 0 ? valor : -1;
}

void linha(QByteArray& saida, const QString& chave, const QString& valor) {
    saida += paraAnsi(chave) + '=' + paraAnsi(valor) + "\r\n";
}

std::optional<ArquivoPublicado> leArquivo(const ArquivoIni& ini, const QString& secao) {
    ArquivoPublicado a;
    a.nome = secao;
    a.tamanho = numero(ini, secao, QStringLiteral("tamanho"));
    a.sha256 = ini.leTexto(secao, QStringLiteral("sha256"));
    a.zst = ini.leTexto(secao, QStringLiteral("zst"));
    a.tamanhoZst = numero(ini, secao, QStringLiteral("tamanhozst"));
    const qint64 patches = numero(ini, secao, QStringLiteral("patches"));
    // Only tamanho, sha256, patches and each patch's fields decide rejection. zst and tamanhozst
    // are taken as read, and tamanhozst becomes -1 when absent.
    if (a.tamanho < 0 || !shaValido(a.sha256) || patches < 0)
        return std::nullopt;
    // For patches=2 this reads patch1.* and patch2.*. One bad patch rejects the file, and through
    // le the whole index.
    for (qint64 i = 1; i <= patches; ++i) {
        const QString p = QStringLiteral("patch%1.").arg(i);
        PatchPublicado patch{ini.leTexto(secao, p + QStringLiteral("sha256")),
                             ini.leTexto(secao, p + QStringLiteral("arquivo")),
                             numero(ini, secao, p + QStringLiteral("tamanho"))};
        if (!shaValido(patch.sha256Antigo) || patch.arquivo.isEmpty() || patch.tamanho < 0)
            return std::nullopt;
        a.patches.push_back(patch);
    }
    return a;
}

} // namespace

const ArquivoPublicado* IndicePublicacao::arquivo(const QString& nome) const {
    for (const ArquivoPublicado& a : arquivos)
        if (a.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

QByteArray IndicePublicacao::texto() const {
    QByteArray saida = "[" + paraAnsi(SecaoIndice) + "]\r\n";
    linha(saida, QStringLiteral("sequencia"), QString::number(sequencia));
    // The time is converted to UTC before formatting.
    linha(saida, QStringLiteral("data"), data.toUTC().toString(QLatin1String(FormatoData)));
    std::vector<const ArquivoPublicado*> ordem;
    for (const ArquivoPublicado& a : arquivos)
        ordem.push_back(&a);
    // The sort is over pointers, so entries are not copied. QString's < compares code units and is
    // case-sensitive, so "B.dll" comes before "a.dll".
    std::sort(ordem.begin(), ordem.end(),
              [](const auto* a, const auto* b) { return a->nome < b->nome; });
    for (const ArquivoPublicado* a : ordem) {
        saida += "\r\n[" + paraAnsi(a->nome) + "]\r\n";
        linha(saida, QStringLiteral("tamanho"), QString::number(a->tamanho));
        linha(saida, QStringLiteral("sha256"), a->sha256);
        linha(saida, QStringLiteral("zst"), a->zst);
        linha(saida, QStringLiteral("tamanhozst"), QString::number(a->tamanhoZst));
        // The count comes first, and patches are numbered from 1, as leArquivo reads them back.
        linha(saida, QStringLiteral("patches"), QString::number(a->patches.size()));
        for (size_t i = 0; i < a->patches.size(); ++i) {
            const QString p = QStringLiteral("patch%1.").arg(i + 1);
            linha(saida, p + QStringLiteral("sha256"), a->patches[i].sha256Antigo);
            linha(saida, p + QStringLiteral("arquivo"), a->patches[i].arquivo);
            linha(saida, p + QStringLiteral("tamanho"), QString::number(a->patches[i].tamanho));
        }
    }
    return saida;
}

std::optional<IndicePublicacao> IndicePublicacao::le(const QByteArray& texto) {
    // The shared INI reader reads files: the text goes through one.
    QTemporaryFile arquivo;
    // flush is needed so the bytes are in the file before ArquivoIni opens it by name. The
    // temporary file is removed when it goes out of scope.
    if (!arquivo.open() || arquivo.write(texto) != texto.size() || !arquivo.flush())
        return std::nullopt;
    const ArquivoIni ini(arquivo.fileName());
    IndicePublicacao indice;
    indice.sequencia = numero(ini, SecaoIndice, QStringLiteral("sequencia"));
    indice.data = QDateTime::fromString(ini.leTexto(SecaoIndice, QStringLiteral("data")),
                                        QLatin1String(FormatoData));
    // The parsed time is marked UTC, as texto wrote it. A missing or unparsable data leaves an
    // invalid QDateTime, which does not reject the index.
    indice.data.setTimeSpec(Qt::UTC);
    // A missing sequencia reads as -1, so it is rejected here along with zero.
    if (indice.sequencia <= 0)
        return std::nullopt;
    for (const QString& secao : ini.secoes()) {
        // The [INDICE] section is skipped in any case. Every other section is taken as a file.
        if (secao.compare(SecaoIndice, Qt::CaseInsensitive) == 0)
            continue;
        auto a = leArquivo(ini, secao);
        if (!a)
            return std::nullopt;
        indice.arquivos.push_back(*a);
    }
    return indice;
}

bool NomePublicavel(const QString& nome) {
    // The names the publication gives its own files stay free.
    static const QRegularExpression proprios(
        QStringLiteral("^indice\\.ini$|\\.(minisig|zst|patch)$|\\.publicando[0-9]+$"),
        QRegularExpression::CaseInsensitiveOption);
    // Examples of rejected names: " a.exe" (a leading blank), "setup.zst", "Indice.ini",
    // "x.publicando3" and "a=b". "app.exe" passes.
    return !nome.isEmpty() && nome.trimmed() == nome &&
           nome.compare(SecaoIndice, Qt::CaseInsensitive) != 0 &&
           !proprios.match(nome).hasMatch() &&
           !nome.contains(QRegularExpression(QStringLiteral("[\\[\\]/\\\\=;\\r\\n]")));
}

QString Sha256(const QByteArray& dados) {
    // toHex yields lower-case digits, which is the form shaValido demands.
    return QString::fromLatin1(QCryptographicHash::hash(dados, QCryptographicHash::Sha256).toHex());
}

} // namespace tavik::publica
