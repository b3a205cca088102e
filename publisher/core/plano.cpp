/*
 * Builds the plan of one publication: each release file is marked new, changed or kept, with what
 * to upload and which old remote files become obsolete. Planeja reads every file in the release
 * folder. When the SHA-256 matches, it reuses the old index entry; otherwise it calls
 * planejaAlterado. That function stores the bytes in the Acervo, signs and compresses them, and
 * makes patches from older versions, checking each one. Generated bytes are written by prepara
 * into a temporary folder that the plan owns. Files only in the old index are kept, the new index
 * gathers every entry, and remote names no longer referenced become obsolete. CustoParaChegar
 * estimates the download from one index to the new one.
 */
#include "plano.h"

#include "acervo.h"
#include "assinador.h"
#include "compressao.h"
#include "pe/leitorpe.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace tavik::publica {

namespace {

QByteArray leArquivo(const QString& caminho) {
    QFile arquivo(caminho);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ErroPublicacao(QStringLiteral("Não foi possível ler ") + caminho +
                             QStringLiteral(": ") + arquivo.errorString());
    return arquivo.readAll();
}

// The old versions to offer patches from, newest first: the one the old
// index lists, then the bases of its patches.
QStringList basesDe(const ArquivoPublicado* anterior, const QString& novo, int historico) {
    QStringList bases;
    if (anterior) {
        bases << anterior->sha256;
        for (const PatchPublicado& p : anterior->patches)
            bases << p.sha256Antigo;
    }
    // Example: the old entry has A with patches from B and C, the new SHA-256 is B, and historico
    // is 1. The list [A, B, C] loses B, giving [A, C], and is cut to [A]. A historico of zero or
    // less gives no bases.
    bases.removeDuplicates();
    bases.removeAll(novo);
    return bases.mid(0, std::max(historico, 0));
}

QByteArray patchConferido(const QByteArray& base, const QByteArray& dados, const QString& nome) {
    const QByteArray patch = FazPatch(base, dados);
    // Each patch is applied back to its base and compared before it can be uploaded.
    if (AplicaPatch(base, patch) != dados)
        throw ErroPublicacao(QStringLiteral("O patch de ") + nome +
                             QStringLiteral(" não reproduz o arquivo"));
    return patch;
}

// A changed or new file: whole, signed, compressed, and its patches.
ArquivoDoPlano planejaAlterado(const QString& nome, const QString& caminho, const QByteArray& dados,
                               const ArquivoPublicado* anterior, const EntradaPlano& entrada,
                               Acervo& acervo, const Assinador& assinador, PlanoPublicacao& plano) {
    ArquivoDoPlano a;
    a.estado = anterior ? EstadoArquivo::Alterado : EstadoArquivo::Novo;
    a.entrada.nome = nome;
    a.entrada.tamanho = dados.size();
    // Storing first makes this version a base that later publications can patch from.
    a.entrada.sha256 = acervo.guarda(dados);
    QStringList bases = basesDe(anterior, a.entrada.sha256, entrada.historico);
    // Without an old index entry, the bytes now on the server are fetched through baixaAtual, when
    // it is given and historico is positive. If they are non-empty and differ, they become the
    // only base and are recorded as shaAnterior. The else belongs to the outer if, and the later
    // ifs nest inside it.
    if (anterior)
        a.shaAnterior = anterior->sha256;
    else if (entrada.baixaAtual && entrada.historico > 0)
        if (const auto atual = entrada.baixaAtual(nome); atual && !atual->isEmpty())
            if (const QString sha = acervo.guarda(*atual); sha != a.entrada.sha256)
                bases = {a.shaAnterior = sha};

    const QByteArray zst = Compacta(dados);
    // The compressed file is decoded again and must give the same bytes before it is offered.
    if (Descompacta(zst) != dados)
        throw ErroPublicacao(QStringLiteral("O arquivo compactado de ") + nome +
                             QStringLiteral(" não reproduz o arquivo"));
    a.entrada.zst = nome + QStringLiteral(".zst");
    a.entrada.tamanhoZst = zst.size();
    // The file itself is uploaded from the release folder. The signature, the .zst and the patches
    // go through prepara's temporary folder, in that order.
    plano.envios.push_back({nome, caminho, dados.size()});
    plano.envios.push_back(
        plano.prepara(nome + QStringLiteral(".minisig"),
                      assinador.assina(dados, nome, entrada.data.toSecsSinceEpoch())));
    plano.envios.push_back(plano.prepara(a.entrada.zst, zst));
    for (const QString& base : bases) {
        // A base missing from the archive gets no patch and is reported in basesAusentes.
        if (!acervo.tem(base)) {
            a.basesAusentes << base;
            continue;
        }
        const QByteArray patch = patchConferido(acervo.le(base), dados, nome);
        // For app.exe and base sha <h>, the patch is named "app.exe.<h>.patch".
        PatchPublicado p{base, nome + QLatin1Char('.') + base + QStringLiteral(".patch"),
                         patch.size()};
        plano.envios.push_back(plano.prepara(p.arquivo, patch));
        a.entrada.patches.push_back(p);
    }
    return a;
}

QStringList nomesRemotos(const ArquivoPublicado& a) {
    // Only the .zst and patch names are listed: the file and its .minisig are not counted as
    // remote names here.
    QStringList nomes{a.zst};
    for (const PatchPublicado& p : a.patches)
        nomes << p.arquivo;
    return nomes;
}

} // namespace

const ArquivoDoPlano* PlanoPublicacao::arquivo(const QString& nome) const {
    for (const ArquivoDoPlano& a : arquivos)
        if (a.entrada.nome.compare(nome, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

Envio PlanoPublicacao::prepara(const QString& nome, const QByteArray& dados) {
    // The folder is created on the first prepara call. Because it is held by a shared_ptr, copies
    // of the plan share it, and it is removed with the last copy.
    if (!preparo) {
        preparo = std::make_shared<QTemporaryDir>();
        if (!preparo->isValid())
            throw ErroPublicacao(QStringLiteral("Não foi possível criar a pasta temporária: ") +
                                 preparo->errorString());
    }
    const QString local = preparo->filePath(nome);
    QFile arquivo(local);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(dados) != dados.size() ||
        !arquivo.flush())
        throw ErroPublicacao(QStringLiteral("Não foi possível gravar ") + local +
                             QStringLiteral(": ") + arquivo.errorString());
    return {nome, local, dados.size()};
}

bool PlanoPublicacao::mudou(const QString& nome) const {
    const ArquivoDoPlano* a = arquivo(nome);
    // Files kept as they were, and names not in the plan, give false.
    return a && (a->estado == EstadoArquivo::Novo || a->estado == EstadoArquivo::Alterado);
}

QStringList ArquivosDaRelease(const QString& pasta) {
    const QDir dir(pasta);
    if (!dir.exists())
        throw ErroPublicacao(QStringLiteral("Pasta da versão não encontrada: ") + pasta);
    // Only files are listed, in name order; subfolders are ignored.
    const QStringList nomes = dir.entryList(QDir::Files, QDir::Name);
    QSet<QString> vistos;
    for (const QString& nome : nomes) {
        if (!NomePublicavel(nome))
            throw ErroPublicacao(QStringLiteral("Nome de arquivo que não pode ser publicado: ") +
                                 nome);
        // Windows and the index's sections do not tell case apart.
        if (vistos.contains(nome.toLower()))
            throw ErroPublicacao(QStringLiteral("Dois arquivos com o mesmo nome: ") + nome);
        vistos.insert(nome.toLower());
    }
    // Checked after the loop, so a bad name is reported before emptiness can be.
    if (nomes.isEmpty())
        throw ErroPublicacao(QStringLiteral("Pasta da versão vazia: ") + pasta);
    return nomes;
}

PlanoPublicacao Planeja(const EntradaPlano& entrada, Acervo& acervo, const Assinador& assinador) {
    PlanoPublicacao plano;
    plano.anterior = entrada.anterior;
    plano.novo.sequencia = entrada.sequencia;
    plano.novo.data = entrada.data;
    const QStringList nomes = ArquivosDaRelease(entrada.pastaRelease);
    for (const QString& nome : nomes) {
        const QString caminho = QDir(entrada.pastaRelease).filePath(nome);
        const QByteArray dados = leArquivo(caminho);
        const ArquivoPublicado* anterior =
            entrada.anterior ? entrada.anterior->arquivo(nome) : nullptr;
        ArquivoDoPlano a;
        // An unchanged file reuses the whole old entry, including its .zst and patches, and
        // nothing is uploaded for it.
        if (anterior && anterior->sha256 == Sha256(dados)) {
            a.entrada = *anterior;
            a.shaAnterior = anterior->sha256;
        } else {
            a = planejaAlterado(nome, caminho, dados, anterior, entrada, acervo, assinador, plano);
        }
        // The version of the bytes that are published, read from memory.
        a.versao = QString::fromStdString(pe::versaoDoBuffer(
            reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size())));
        plano.arquivos.push_back(a);
    }
    // What the old index listed and this folder does not hold stays as it was.
    if (entrada.anterior)
        for (const ArquivoPublicado& velho : entrada.anterior->arquivos)
            if (!plano.arquivo(velho.nome))
                plano.arquivos.push_back({EstadoArquivo::Mantido, velho, velho.sha256, {}, {}});
    QSet<QString> atuais;
    for (const ArquivoDoPlano& a : plano.arquivos) {
        // The new index takes the entries in plan order; texto sorts them when writing.
        plano.novo.arquivos.push_back(a.entrada);
        for (const QString& n : nomesRemotos(a.entrada))
            atuais.insert(n);
    }
    // Example: app.exe changes. The old entry had app.exe.zst and app.exe.C.patch, and the new one
    // has app.exe.zst and app.exe.A.patch. Only app.exe.C.patch becomes obsolete, and each name is
    // listed once.
    if (entrada.anterior)
        for (const ArquivoPublicado& velho : entrada.anterior->arquivos)
            for (const QString& n : nomesRemotos(velho))
                if (!atuais.contains(n) && !plano.obsoletos.contains(n))
                    plano.obsoletos << n;
    return plano;
}

Custo CustoParaChegar(const IndicePublicacao& novo, const IndicePublicacao* origem) {
    Custo custo;
    for (const ArquivoPublicado& a : novo.arquivos) {
        // With no origem, nothing matches, so every file is counted by its .zst.
        const ArquivoPublicado* tinha = origem ? origem->arquivo(a.nome) : nullptr;
        if (tinha && tinha->sha256 == a.sha256)
            continue;
        const PatchPublicado* patch = nullptr;
        // A patch counts only if its base is the version origem holds. If several share that base,
        // the last one is used.
        for (const PatchPublicado& p : a.patches)
            if (tinha && p.sha256Antigo == tinha->sha256)
                patch = &p;
        if (patch) {
            // Example: a file with a 10 MB .zst and a 200 KB patch from origem's version adds 200
            // KB and one porDiferenca.
            custo.bytes += patch->tamanho;
            ++custo.porDiferenca;
        } else {
            custo.bytes += a.tamanhoZst;
            ++custo.compactados;
        }
    }
    return custo;
}

} // namespace tavik::publica
