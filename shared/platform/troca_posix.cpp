#include "platform/troca_sistema.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tavik::plataforma::sistema {

namespace fs = std::filesystem;

namespace {

bool falha(std::string* erro, int codigo) {
    if (erro)
        *erro = std::strerror(codigo);
    return false;
}

fs::path pastaDe(const fs::path& arquivo) {
    return arquivo.has_parent_path() ? arquivo.parent_path() : fs::path(".");
}

// rename() would replace an existing file; the repair must never do that.
bool renomeiaSemSubstituir(const fs::path& de, const fs::path& para) {
#ifdef __linux__
    if (::renameat2(AT_FDCWD, de.c_str(), AT_FDCWD, para.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    if (::access(para.c_str(), F_OK) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(de.c_str(), para.c_str()) == 0;
}

} // namespace

// Some file systems cannot sync a folder; their entries are as durable as
// they get.
bool gravaPasta(const fs::path& pasta, std::string* erro) {
    const int fd = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return falha(erro, errno);
    int resultado = 0;
    while ((resultado = ::fsync(fd)) != 0 && errno == EINTR) {
    }
    const int codigo = errno;
    ::close(fd);
    if (resultado != 0 && codigo != EINVAL && codigo != EROFS && codigo != ENOTSUP)
        return falha(erro, codigo);
    return true;
}

bool moveDuravel(const fs::path& de, const fs::path& para, std::string* erro) {
    if (!renomeiaSemSubstituir(de, para))
        return falha(erro, errno);
    // The file has moved whatever the sync says: a caller must not act as
    // if it were still at `de`.
    gravaPasta(pastaDe(para), nullptr);
    return true;
}

bool gravaDuravel(const fs::path& arquivo, const std::string& conteudo, std::string* erro) {
    const int fd = ::open(arquivo.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return falha(erro, errno);
    bool ok = true;
    for (std::size_t feito = 0; ok && feito < conteudo.size();) {
        const ssize_t n = ::write(fd, conteudo.data() + feito, conteudo.size() - feito);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (n == 0)
            errno = EIO;
        feito += ok ? std::size_t(n) : 0;
    }
    int codigo = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        codigo = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        codigo = errno;
    }
    if (!ok)
        return falha(erro, codigo);
    return gravaPasta(pastaDe(arquivo), erro);
}

} // namespace tavik::plataforma::sistema
