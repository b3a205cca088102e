#pragma once

#include <QByteArray>

namespace tavik::publica {

// The compressed forms a release offers beside each file, made with libzstd.

// The whole file: level 19 with long-distance matching, in a window that
// "zstd -d" opens without being told (at most 128 MB).
QByteArray Compacta(const QByteArray& dados);

// A patch that turns the old version into the new one: the new bytes
// compressed with the old ones as prefix (what "zstd --patch-from=<old>"
// makes), level 19, long-distance matching, the window wide enough to reach
// back over the whole old file.
QByteArray FazPatch(const QByteArray& antigo, const QByteArray& novo);

// The new bytes from the old version and a patch; throws ErroPublicacao
// when the patch does not decode.
QByteArray AplicaPatch(const QByteArray& antigo, const QByteArray& patch);

// The bytes of a ".zst"; throws ErroPublicacao when it does not decode.
QByteArray Descompacta(const QByteArray& compactado);

} // namespace tavik::publica
