#pragma once

#include <QString>
#include <stdexcept>

namespace tavik {

// A database error raised to the caller, with the driver's own text.
class ErroBanco : public std::runtime_error {
public:
    // `detalhe`: the driver's own words, when the message is ours.
    explicit ErroBanco(const QString& mensagem, const QString& detalhe = {})
        : std::runtime_error(mensagem.toStdString()), texto(mensagem), textoDetalhe(detalhe) {}
    QString mensagem() const { return texto; }
    QString detalhe() const { return textoDetalhe; }

private:
    QString texto;
    QString textoDetalhe;
};

} // namespace tavik
