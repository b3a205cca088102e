/*
 * The agent's window is built by hand at fixed pixel positions, and it implements the
 * PainelTranzel calls through which the Transferencia member nucleo sets the title, labels,
 * progress bar and log. The first show reads parametros.ini, places the window and starts a 1.5 s
 * timer. When that timer fires, interrupted replacements are repaired and then nucleo.Processo
 * runs. Clicking the chevron or its label toggles the log panel, resizing the window between
 * AlturaSemLog and AlturaComLog, and closing writes the log file into pastaExecutavel.
 */
#include "untTranzel.h"

#include "parametros.h"
#include "trocasinterrompidas.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <climits>

namespace tavik {

namespace {

QFont fonte(const QString& familia, int pontos) {
    QFont f(familia);
    f.setPointSize(pontos);
    return f;
}

// The white Window role together with auto-fill makes each panel paint its own opaque background
// over the form.
QFrame* painelBranco(QWidget* pai) {
    auto* p = new QFrame(pai);
    p->setFrameShape(QFrame::NoFrame);
    p->setAutoFillBackground(true);
    QPalette paleta = p->palette();
    paleta.setColor(QPalette::Window, Qt::white);
    p->setPalette(paleta);
    return p;
}

// Plain text keeps a '<' in a file name from being read as markup; only the position is set here,
// and mostraNaLargura sizes the label to its text.
QLabel* rotuloEm(QWidget* pai, int x, int y) {
    auto* r = new QLabel(pai);
    r->setTextFormat(Qt::PlainText);
    r->move(x, y);
    return r;
}

// A chevron for the detail bar: down while the log is hidden, up while it
// is shown.
QPixmap icone(bool paraCima) {
    // On a transparent 24x24 canvas the three points span x 6 to 18 and y 9 to 15, a V six pixels
    // tall centred in the image.
    QPixmap imagem(24, 24);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x00, 0xBC, 0xF2), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath seta;
    if (paraCima) {
        seta.moveTo(6, 15);
        seta.lineTo(12, 9);
        seta.lineTo(18, 15);
    } else {
        seta.moveTo(6, 9);
        seta.lineTo(12, 15);
        seta.lineTo(18, 9);
    }
    p.drawPath(seta);
    return imagem;
}

} // namespace

// The window flags give a title bar without the usual window buttons. An empty pasta falls back to
// the executable's own folder.
TfrmTranzel::TfrmTranzel(const QString& pasta, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), nucleo(this),
      pastaExecutavel(pasta.isEmpty() ? QCoreApplication::applicationDirPath() : pasta) {
    FormCreate();
}

void TfrmTranzel::FormCreate() {
    setFont(fonte(QStringLiteral("Segoe UI"), 9));
    setAutoFillBackground(true);
    QPalette paleta = palette();
    paleta.setColor(QPalette::Window, Qt::white);
    setPalette(paleta);

    // Only the contents of the panels are placed here; the panels' own geometry is set by
    // MostraDetalhes, called at the end of FormCreate.
    pnlCorpo = painelBranco(this);
    pnlCorpo->setObjectName(QStringLiteral("pnlCorpo"));
    lblProcesso = new QLabel(pnlCorpo);
    lblProcesso->setObjectName(QStringLiteral("lblProcesso"));
    // Rich text, because defineRotulo passes this label the output of marcacaoParaRichText.
    lblProcesso->setTextFormat(Qt::RichText);
    lblProcesso->setGeometry(15, 5, 424, 21);
    lblProcesso->setAttribute(Qt::WA_TranslucentBackground);
    lblProgresso = rotuloEm(pnlCorpo, 15, 29);
    lblProgresso->setObjectName(QStringLiteral("lblProgresso"));
    lblProgresso->setFont(fonte(QStringLiteral("Segoe UI"), 12));
    pbProgresso = new QProgressBar(pnlCorpo);
    pbProgresso->setObjectName(QStringLiteral("pbProgresso"));
    pbProgresso->setGeometry(15, 54, 416, 20);
    pbProgresso->setTextVisible(false);
    lblArquivo = rotuloEm(pnlCorpo, 15, 87);
    lblArquivo->setObjectName(QStringLiteral("lblArquivo"));
    lblDestino = rotuloEm(pnlCorpo, 15, 105);
    lblDestino->setObjectName(QStringLiteral("lblDestino"));
    lblRegistros = rotuloEm(pnlCorpo, 15, 123);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));

    pnlLog = painelBranco(this);
    pnlLog->setObjectName(QStringLiteral("pnlLog"));
    auto* separadorLog = new QFrame(pnlLog);
    separadorLog->setFrameShape(QFrame::HLine);
    separadorLog->setFrameShadow(QFrame::Sunken);
    separadorLog->setGeometry(0, 0, LarguraCliente, 15);
    // The log sits below the 15-pixel separator; MostraDetalhes gives it the rest of pnlLog's
    // height.
    mLog = new QPlainTextEdit(pnlLog);
    mLog->setObjectName(QStringLiteral("mLog"));
    mLog->setFrameShape(QFrame::NoFrame);
    mLog->setFont(fonte(QStringLiteral("Consolas"), 9));
    mLog->setReadOnly(true);
    mLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    mLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    pnlDetalhe = painelBranco(this);
    pnlDetalhe->setObjectName(QStringLiteral("pnlDetalhe"));
    auto* separadorDetalhe = new QFrame(pnlDetalhe);
    separadorDetalhe->setFrameShape(QFrame::HLine);
    separadorDetalhe->setFrameShadow(QFrame::Sunken);
    separadorDetalhe->setGeometry(0, 0, LarguraCliente, 15);
    // Index 0 is the down chevron shown while the log is hidden, index 1 the up chevron;
    // MostraDetalhes picks by its argument.
    ImageList = {icone(false), icone(true)};
    imgDetalhe = new QLabel(pnlDetalhe);
    imgDetalhe->setObjectName(QStringLiteral("imgDetalhe"));
    imgDetalhe->setGeometry(15, 10, 24, 24);
    imgDetalhe->setAlignment(Qt::AlignCenter);
    imgDetalhe->setAttribute(Qt::WA_TranslucentBackground);
    imgDetalhe->setCursor(Qt::PointingHandCursor);
    imgDetalhe->setPixmap(ImageList[0]);
    lblDetalhe = new QLabel(pnlDetalhe);
    lblDetalhe->setObjectName(QStringLiteral("lblDetalhe"));
    lblDetalhe->move(42, 14);
    lblDetalhe->setMinimumWidth(120);
    lblDetalhe->setCursor(Qt::PointingHandCursor);
    QPalette cinza = lblDetalhe->palette();
    cinza.setColor(QPalette::WindowText, Qt::gray);
    lblDetalhe->setPalette(cinza);
    // Both widgets route their clicks through eventFilter, so clicking either the chevron or the
    // text toggles the log.
    imgDetalhe->installEventFilter(this);
    lblDetalhe->installEventFilter(this);

    tStartProcesso.setInterval(1500);
    // A coarse timer may fire up to 5 % early.
    tStartProcesso.setTimerType(Qt::PreciseTimer);
    // Although the timer repeats, tStartProcessoTimer stops it before doing anything else, so each
    // start leads to one run.
    tStartProcesso.setSingleShot(false);
    connect(&tStartProcesso, &QTimer::timeout, this, &TfrmTranzel::tStartProcessoTimer);

    // Lays out the panels for the collapsed height before the window is first shown.
    MostraDetalhes(false);
}

// Only left-button releases on the two detail widgets are consumed; every other event goes to the
// base class.
bool TfrmTranzel::eventFilter(QObject* objeto, QEvent* evento) {
    if ((objeto == imgDetalhe || objeto == lblDetalhe) &&
        evento->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(evento)->button() == Qt::LeftButton) {
        imgDetalheClick();
        return true;
    }
    return QWidget::eventFilter(objeto, evento);
}

void TfrmTranzel::ConfiguraTela() {
    nucleo.aplicaParametros(agente::leParametros(pastaExecutavel));
    MostraDetalhes(false);
    LimpaCampos();
    // Bottom right of the work area, computed from its size.
    if (QScreen* tela = screen()) {
        const QRect area = tela->availableGeometry();
        const QRect moldura = frameGeometry();
        move(area.width() - moldura.width(), area.height() - moldura.height());
    }
}

void TfrmTranzel::MostraDetalhes(bool mostrar) {
    pnlLog->setVisible(mostrar);
    lblDetalhe->setText(mostrar ? QStringLiteral("Menos detalhes")
                                : QStringLiteral("Mais detalhes"));
    lblDetalhe->adjustSize();
    imgDetalhe->setPixmap(ImageList[mostrar ? 1 : 0]);
    const int altura = mostrar ? AlturaComLog : AlturaSemLog;
    // The top edge stays put, so the log opens downwards; but the window
    // waits at the bottom of the screen, so when the log would go past the
    // work area's bottom the window moves up just as far as it must.
    const int molduraAcima = geometry().top() - frameGeometry().top();
    const int molduraAbaixo = frameGeometry().bottom() - geometry().bottom();
    setFixedSize(LarguraCliente, altura);
    if (isVisible()) {
        if (QScreen* tela = screen()) {
            const QRect area = tela->availableGeometry();
            // For example, a frame top of 818, 30 pixels above, 360 of client and 8 below give a
            // base of 1216; with a work area bottom of 1039 the window moves up 176 to 642, but
            // never above the area's top.
            const int base = frameGeometry().top() + molduraAcima + altura + molduraAbaixo;
            if (base > area.bottom() + 1)
                move(x(), std::max(area.top(), frameGeometry().top() - (base - area.bottom() - 1)));
        }
    }
    // Body 146 tall at the top, detail bar 37 at the bottom, and the log fills the gap between
    // them: 177 pixels when shown, 0 when hidden (183 - 146 - 37).
    pnlCorpo->setGeometry(0, 0, LarguraCliente, 146);
    pnlDetalhe->setGeometry(0, altura - 37, LarguraCliente, 37);
    pnlLog->setGeometry(0, 146, LarguraCliente, std::max(0, altura - 146 - 37));
    mLog->setGeometry(0, 15, LarguraCliente, std::max(0, pnlLog->height() - 15));
    // Processes pending events so the new size is painted at once, even when this is called while
    // a run keeps the thread busy.
    QCoreApplication::processEvents();
}

void TfrmTranzel::imgDetalheClick() {
    // The log panel's current visibility is the toggle state; no separate flag is kept.
    MostraDetalhes(!pnlLog->isVisible());
}

void TfrmTranzel::LimpaCampos() {
    nucleo.LimpaCampos();
}

void TfrmTranzel::Log(const QString& texto) {
    nucleo.Log(texto);
}

void TfrmTranzel::tStartProcessoTimer() {
    // Stopping first keeps a still-running timer from starting a second run should events be
    // processed during this one. The repair must come before Processo, so that destinations left
    // missing by an earlier run are put back first.
    tStartProcesso.stop();
    agente::ReparaTrocasInterrompidas(nucleo);
    nucleo.Processo();
}

void TfrmTranzel::showEvent(QShowEvent* evento) {
    QWidget::showEvent(evento);
    // showEvent runs on every show; the flag limits reading the parameters, placing the window and
    // starting the timer to the first one.
    if (mostrada)
        return;
    mostrada = true;
    ConfiguraTela();
    tStartProcesso.start();
}

void TfrmTranzel::closeEvent(QCloseEvent* evento) {
    // The log file is written on every close, whether the run ended it or not.
    nucleo.GravaArquivoLog(pastaExecutavel);
    evento->accept();
}

// For example, <FONT size="10" color="#FF0000">Baixando</FONT> becomes <span
// style="font-size:10pt;color:#FF0000">Baixando</span>. Only double-quoted attribute values are
// read, unknown attributes are dropped, and text outside tags is copied unchanged.
QString TfrmTranzel::marcacaoParaRichText(const QString& marcado) {
    static const QRegularExpression abre(QStringLiteral("<FONT\\b([^>]*)>"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression atributo(QStringLiteral("(\\w+)\\s*=\\s*\"([^\"]*)\""));
    QString resultado;
    qsizetype inicio = 0;
    auto it = abre.globalMatch(marcado);
    while (it.hasNext()) {
        const auto m = it.next();
        // Copies the text between the end of the previous tag and the start of this one.
        resultado += marcado.mid(inicio, m.capturedStart() - inicio);
        QStringList estilos;
        auto attrs = atributo.globalMatch(m.captured(1));
        while (attrs.hasNext()) {
            const auto a = attrs.next();
            const QString nome = a.captured(1).toLower();
            const QString valor = a.captured(2).toHtmlEscaped();
            if (nome == QLatin1String("size"))
                estilos << QStringLiteral("font-size:%1pt").arg(valor.toInt());
            else if (nome == QLatin1String("face"))
                estilos << QStringLiteral("font-family:'%1'").arg(valor);
            else if (nome == QLatin1String("color"))
                estilos << QStringLiteral("color:%1").arg(valor);
            else if (nome == QLatin1String("bgcolor"))
                estilos << QStringLiteral("background-color:%1").arg(valor);
        }
        resultado += QStringLiteral("<span style=\"") + estilos.join(QLatin1Char(';')) +
                     QStringLiteral("\">");
        inicio = m.capturedEnd();
    }
    resultado += marcado.mid(inicio);
    // The stray closing tag at the end of the text closes nothing here.
    static const QRegularExpression sobra(QStringLiteral("</FONTE>"),
                                          QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fechaFonte(QStringLiteral("</FONT>"),
                                               QRegularExpression::CaseInsensitiveOption);
    resultado.remove(sobra);
    resultado.replace(fechaFonte, QStringLiteral("</span>"));
    return resultado;
}

void TfrmTranzel::defineTitulo(const QString& texto) {
    setWindowTitle(texto);
}

namespace {

// A text wider than the window (several files in flight, a deep path) is cut
// with "…" at the window's edge, whole in the label's tooltip.
void mostraNaLargura(QLabel* rotulo, const QString& texto) {
    // The width leaves a right margin equal to the label's left offset; a label at x 15 gets 449 -
    // 15 - 15 = 419 pixels.
    const int largura = TfrmTranzel::LarguraCliente - rotulo->x() - 15;
    const QString cabe = rotulo->fontMetrics().elidedText(texto, Qt::ElideRight, largura);
    rotulo->setText(cabe);
    // The tooltip is cleared when the text fits, so a former long text does not linger there.
    rotulo->setToolTip(cabe == texto ? QString() : texto);
    rotulo->adjustSize();
}

} // namespace

void TfrmTranzel::defineRotulo(agente::Rotulo rotulo, const QString& texto) {
    switch (rotulo) {
    case agente::Rotulo::Processo:
        // Only the process label interprets markup; the other four are plain and cut to the
        // window's width.
        lblProcesso->setText(marcacaoParaRichText(texto));
        break;
    case agente::Rotulo::Progresso:
        mostraNaLargura(lblProgresso, texto);
        break;
    case agente::Rotulo::Arquivo:
        mostraNaLargura(lblArquivo, texto);
        break;
    case agente::Rotulo::Destino:
        mostraNaLargura(lblDestino, texto);
        break;
    case agente::Rotulo::Registros:
        mostraNaLargura(lblRegistros, texto);
        break;
    }
}

void TfrmTranzel::defineBarra(std::int64_t maximo, std::int64_t posicao) {
    // The bar holds ints: larger files are shown in coarser steps.
    while (maximo > INT_MAX) {
        maximo /= 1024;
        posicao /= 1024;
    }
    // A zero or negative maximum, such as an unknown size, shows an empty 0 to 100 bar instead of
    // a 0 to 0 range, which QProgressBar draws as a busy indicator.
    if (maximo <= 0) {
        pbProgresso->setRange(0, 100);
        pbProgresso->setValue(0);
        return;
    }
    pbProgresso->setRange(0, int(maximo));
    // Clamping keeps a position that is negative or past the maximum inside the bar's range.
    pbProgresso->setValue(int(std::clamp<std::int64_t>(posicao, 0, maximo)));
}

void TfrmTranzel::acrescentaLinhaLog(const QString& linha) {
    mLog->appendPlainText(linha);
    // Scrolling to the bottom after each line keeps the newest line in view.
    mLog->verticalScrollBar()->setValue(mLog->verticalScrollBar()->maximum());
}

void TfrmTranzel::limpaLog() {
    mLog->clear();
}

void TfrmTranzel::processaEventos() {
    QCoreApplication::processEvents();
}

void TfrmTranzel::fecha() {
    // close() passes through closeEvent, so ending from the run also saves the log.
    close();
}

} // namespace tavik
