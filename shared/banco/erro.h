#pragma once

#include <QString>
#include <stdexcept>

namespace tavik {

// A database error raised to the caller, with the driver's own text.
class ErroBanco : public std::runtime_error {
public:
    explicit ErroBanco(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), texto(mensagem) {}
    QString mensagem() const { return texto; }

private:
    QString texto;
};

} // namespace tavik
