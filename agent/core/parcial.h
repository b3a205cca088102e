#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace tavik::agente {

// A download arrives beside its destination under a name of the agent's own
// and takes the destination's place only once it is complete. When it breaks
// off, the part that arrived stays there with a small description of what it
// is a part of, so that a later run can fetch only the rest:
//   <destination>.tranzel.parcial   the bytes received so far
//   <destination>.tranzel.info      host, remote path, remote size and time,
//                                   and how many bytes are known to be on disk
// Nothing else beside a destination is ever touched, except the temporary
// files of earlier versions of the agent (<destination>.XXXXXX.parcial).

QString caminhoParcial(const QString& destinoNativo);
QString caminhoInfoParcial(const QString& destinoNativo);

struct InfoParcial {
    QString host;
    QString origem;
    std::int64_t tamanho = -1;   // SIZE of the remote file
    std::int64_t data = -1;      // MDTM of the remote file, seconds since 1970
    std::int64_t confirmado = 0; // bytes of the partial file synced to disk

    // The same remote file (same server, path, size and time).
    bool mesmoArquivo(const InfoParcial& outro) const {
        return host == outro.host && origem == outro.origem && tamanho == outro.tamanho &&
               data == outro.data;
    }
};

// The description, or nothing when it is missing or unreadable: each of
// its five keys must be there exactly once.
std::optional<InfoParcial> leInfoParcial(const QString& caminhoNativo);
// Written whole under another name and renamed into place: a reader finds
// the old description or the new one. False, and nothing written, when the
// host or the remote path would not read back as it is (a line break).
bool gravaInfoParcial(const QString& caminhoNativo, const InfoParcial& info);

// Removes the temporary files that earlier versions of the agent left beside
// a destination (random names); the resumable pair above is left alone. Each
// folder is listed once (a package of many small files into one folder would
// otherwise list it once per file); esquece() starts afresh for a new run.
class SobrasAntigas {
public:
    void remove(const QString& destinoNativo);
    void esquece() { pastas.clear(); }

private:
    QHash<QString, QStringList> pastas; // folder -> its "*.parcial" names
};

} // namespace tavik::agente
