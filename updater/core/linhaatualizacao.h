#pragma once

#include <QString>
#include <array>

namespace tavik::novarel {

// The fields of an update row, in the table's declared order.
enum class Campo { checked, modulo, diretorio, local, online, arquivo, tipo, data, script };

inline constexpr std::array<Campo, 9> todosOsCampos{Campo::checked, Campo::modulo, Campo::diretorio,
                                                    Campo::local,   Campo::online, Campo::arquivo,
                                                    Campo::tipo,    Campo::data,   Campo::script};

// Fixed maximum width of each text field; longer values are cut when stored.
int largura(Campo campo);
QString nomeCampo(Campo campo);

// One thing that can be downloaded. Every field is a text of fixed maximum
// width: `define` cuts the value to the width, so what is read back is what
// was stored, exactly as the package and the comparisons see it.
class LinhaAtualizacao {
public:
    void define(Campo campo, const QString& valor);
    const QString& valor(Campo campo) const;

    const QString& checked() const { return valor(Campo::checked); }
    const QString& modulo() const { return valor(Campo::modulo); }
    const QString& diretorio() const { return valor(Campo::diretorio); }
    const QString& local() const { return valor(Campo::local); }
    const QString& online() const { return valor(Campo::online); }
    const QString& arquivo() const { return valor(Campo::arquivo); }
    const QString& tipo() const { return valor(Campo::tipo); }
    const QString& data() const { return valor(Campo::data); }
    const QString& script() const { return valor(Campo::script); }

    bool operator==(const LinhaAtualizacao&) const = default;

private:
    std::array<QString, 9> campos;
};

} // namespace tavik::novarel
