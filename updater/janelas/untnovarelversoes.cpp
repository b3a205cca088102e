// The main window's "Versões anteriores": a build that Tranzel kept put back
// in a program's place.
#include "core/lognovarel.h"
#include "core/versoesanteriores.h"
#include "dcomponent.h"
#include "dialogos.h"
#include "estado.h"
#include "relatoerro.h"
#include "untnovarel.h"
#include "untversoes.h"

namespace tavik::novarel::janelas {

namespace {

// Shows the version chooser modally and returns the choice only on mrOk. The dialog is freed on
// every answer, so its choice is read before the delete.
std::optional<TfrmVersoes::Escolha> escolheBackup(const QList<VersoesDoPrograma>& versoes,
                                                  QWidget* pai) {
    frmVersoes = new TfrmVersoes(versoes, pai);
    const int resposta = dialogos::executaModal(QStringLiteral("frmVersoes"), [] {
        return frmVersoes->exec() == QDialog::Accepted ? dialogos::mrOk : dialogos::mrCancel;
    });
    const std::optional<TfrmVersoes::Escolha> escolha =
        resposta == dialogos::mrOk ? frmVersoes->escolha() : std::nullopt;
    delete frmVersoes;
    frmVersoes = nullptr;
    return escolha;
}

// The confirmation names the module, the backup's version and its date, and warns that only the
// program goes back, not the database.
QString pergunta(const TfrmVersoes::Escolha& e) {
    return QStringLiteral("Deseja voltar o %1 para a versão %2 de %3?\n"
                          "O banco de dados não volta: só o programa.")
        .arg(e.programa.modulo, e.backup.versao, TfrmVersoes::textoData(e.backup.data));
}

// Three cases. If the replaced build was kept, the text tells how to undo. If there was a replaced
// version but no backup was made, it says the backup failed. With neither, only the first sentence
// is shown.
QString aviso(const QString& modulo, const RestauracaoVersao::Resultado& r) {
    QString texto = QStringLiteral("O %1 voltou para a versão %2.").arg(modulo, r.versaoRestaurada);
    if (!r.backupDoSubstituido.isEmpty())
        texto += QStringLiteral("\nA versão %1 ficou guardada como %2: escolha-a em \"Versões "
                                "anteriores\" para desfazer.")
                     .arg(r.versaoDeixada, r.backupDoSubstituido);
    else if (!r.versaoDeixada.isEmpty())
        texto += QStringLiteral("\nNão foi possível guardar a versão %1 como backup.")
                     .arg(r.versaoDeixada);
    return texto;
}

} // namespace

void TfrmNovarel::b_VersoesClick() {
    // The same guard as the other commands, so it cannot start during a search or an outstanding
    // download.
    if (ocupada())
        return;
    // The return poll and the other commands wait while a build is put back.
    pedidoEmCurso = true;
    executaRelatandoErro([this] {
        const std::optional<TfrmVersoes::Escolha> escolha =
            escolheBackup(listaVersoes(programasRestauraveis(nucleo)), this);
        if (!escolha)
            return;
        dc->MsgDlgSN.Text = pergunta(*escolha);
        // The login is asked for only after a Yes, since || stops at the refusal.
        if (dc->MsgDlgSN.Execute() != dialogos::mrYes || !PedeLogin())
            return;
        const QString& modulo = escolha->programa.modulo;
        const RestauracaoVersao::Resultado feito =
            RestauracaoVersao().restaura(escolha->programa, escolha->backup.nome);
        if (!feito.restaurado) {
            // The detail is appended, after a space, only when it is not empty.
            registraLog(
                QStringLiteral("Restauração de ") + modulo + QStringLiteral(" (") +
                escolha->backup.nome + QStringLiteral(") recusada: ") + feito.motivo +
                (feito.detalhe.isEmpty() ? QString() : QStringLiteral(" ") + feito.detalhe));
            dialogos::mostra(dialogos::Tipo::Erro, feito.motivo, feito.detalhe);
            return;
        }
        // The history entry carries the logged-in operator's user name.
        registraRestauracao(historicoRestauracao(modulo, feito, nucleo.credenciais.usuario()));
        dialogos::mostra(dialogos::Tipo::Informacao, aviso(modulo, feito));
    });
    // Cleared after executaRelatandoErro returns, on every path through the work.
    pedidoEmCurso = false;
}

} // namespace tavik::novarel::janelas
