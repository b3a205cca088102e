#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;
class QLockFile;

namespace tavik::plataforma {

namespace win {
class MutexInstancia;
}

// One running copy per program name. The first instance keeps the name;
// a later one asks it to come forward and then ends silently.
class InstanciaUnica : public QObject {
    Q_OBJECT
public:
    explicit InstanciaUnica(QObject* parent = nullptr);
    ~InstanciaUnica() override;

    // True for the first instance of `nome`. Otherwise the running instance
    // is asked to restore and raise its window, and the answer is false.
    bool primeira(const QString& nome, const QString& tituloJanela);

signals:
    // The running instance was asked to come forward by a later start.
    void ativacaoPedida();

private:
    // Takes the program's name for this process; false when another
    // process holds it.
    bool reservaNome(const QString& nome, const QString& tituloJanela);

    QLocalServer* servidor = nullptr;
#ifdef _WIN32
    std::unique_ptr<win::MutexInstancia> mutex;
#else
    std::unique_ptr<QLockFile> trava;
#endif
};

} // namespace tavik::plataforma
