#include "platform/gravacao.h"

#include <QFile>
#include <QFileDevice>
#include <QFileInfo>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavik::plataforma {

namespace {

std::atomic<int> falhaDePastaParaTeste{0};

QString textoErro(int codigo) {
    return QString::fromLocal8Bit(std::strerror(codigo));
}

bool falha(QString* erro, const QString& texto) {
    if (erro)
        *erro = texto;
    return false;
}

QByteArray nomeNativo(const QString& caminho) {
    return QFile::encodeName(caminho);
}

// A copy of `origem` as `destino`, synced, for file systems without hard
// links. A half-made copy is removed.
bool copiaGravada(const QString& origem, const QString& destino) {
    const int de = ::open(nomeNativo(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (de < 0)
        return false;
    struct stat estado {};
    ::fstat(de, &estado);
    const int para = ::open(nomeNativo(destino).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, estado.st_mode & 07777);
    if (para < 0) {
        ::close(de);
        return false;
    }
    bool ok = true;
    char bloco[64 * 1024];
    for (;;) {
        const ssize_t lidos = ::read(de, bloco, sizeof bloco);
        if (lidos == 0)
            break;
        if (lidos < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t feito = 0; ok && feito < lidos;) {
            const ssize_t n = ::write(para, bloco + feito, size_t(lidos - feito));
            if (n < 0 && errno == EINTR)
                continue;
            ok = n > 0;
            feito += n;
        }
        if (!ok)
            break;
    }
    ok = ok && ::fsync(para) == 0;
    ok = ::close(para) == 0 && ok;
    ::close(de);
    if (!ok)
        ::unlink(nomeNativo(destino).constData());
    return ok;
}

} // namespace

bool gravaNoDisco(QFileDevice& arquivo, QString* erro) {
    if (!arquivo.flush())
        return falha(erro, arquivo.errorString());
    const int fd = arquivo.handle();
    if (fd < 0)
        return falha(erro, QStringLiteral("arquivo fechado"));
        // fdatasync also writes the size and whatever else reading the data back
        // needs; only times and the like may stay behind.
#ifdef __linux__
    while (::fdatasync(fd) != 0) {
#else
    while (::fsync(fd) != 0) {
#endif
        if (errno != EINTR)
            return falha(erro, textoErro(errno));
    }
    return true;
}

void adiantaGravacao(QFileDevice& arquivo, std::int64_t inicio, std::int64_t tamanho) {
#ifdef __linux__
    if (!arquivo.flush() || arquivo.handle() < 0)
        return;
    ::sync_file_range(arquivo.handle(), inicio, tamanho, SYNC_FILE_RANGE_WRITE);
#else
    Q_UNUSED(arquivo);
    Q_UNUSED(inicio);
    Q_UNUSED(tamanho);
#endif
}

void defineFalhaDePastaParaTeste(int codigoErro) {
    falhaDePastaParaTeste = codigoErro;
}

bool gravaPastaNoDisco(const QString& pastaNativa, QString* erro) {
    if (const int codigo = falhaDePastaParaTeste.load())
        return falha(erro, textoErro(codigo));
    const int fd = ::open(nomeNativo(pastaNativa).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return falha(erro, textoErro(errno));
    int resultado = 0;
    while ((resultado = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int codigo = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; their renames are as durable as
    // they get.
    if (resultado != 0 && codigo != EINVAL && codigo != EROFS && codigo != ENOTSUP)
        return falha(erro, textoErro(codigo));
    return true;
}

bool substituiArquivo(const QString& novo, const QString& destino, const QString& backup,
                      QString* erro, bool* semBackup,
                      const std::function<void(EtapaTroca)>& aCadaEtapa) {
    if (semBackup)
        *semBackup = false;
    const QByteArray nomeDestino = nomeNativo(destino);
    struct stat estado {};
    const bool existe = ::lstat(nomeDestino.constData(), &estado) == 0;
    if (existe && !backup.isEmpty()) {
        // The old file keeps its name while it gains the backup's, so the
        // destination is never missing.
        const bool feito = ::link(nomeDestino.constData(), nomeNativo(backup).constData()) == 0 ||
                           (errno != EEXIST && copiaGravada(destino, backup));
        if (!feito && semBackup)
            *semBackup = true;
        if (aCadaEtapa)
            aCadaEtapa(EtapaTroca::BackupFeito);
    }
    if (aCadaEtapa)
        aCadaEtapa(EtapaTroca::AntesDaTroca);
    if (::rename(nomeNativo(novo).constData(), nomeDestino.constData()) != 0)
        return falha(erro, textoErro(errno));
    if (aCadaEtapa)
        aCadaEtapa(EtapaTroca::DepoisDaTroca);
    // The new file is in place whatever the folder sync says: its failure is
    // a warning for the caller, not a failed replacement.
    QString aviso;
    if (!gravaPastaNoDisco(QFileInfo(destino).absolutePath(), &aviso) && erro)
        *erro = aviso;
    return true;
}

void defineModoDoNovo(const QString& novo, const QString& destino) {
    struct stat estado {};
    mode_t modo = 0;
    if (::stat(nomeNativo(destino).constData(), &estado) == 0 && S_ISREG(estado.st_mode))
        modo = estado.st_mode & 07777;
    else
        modo = destino.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? 0755 : 0644;
    ::chmod(nomeNativo(novo).constData(), modo);
}

} // namespace tavik::plataforma
