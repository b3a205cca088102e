// Compiled first by the Windows check: proves that the headers it uses
// describe Windows, not the Linux machine the check runs on. Should any of
// these fail, every other result of the check would mean nothing.
#include <QWinEventNotifier>
#include <QtCore/qglobal.h>
#include <QtGui/qtgui-config.h>
#include <QtNetwork/qtnetwork-config.h>

#ifndef Q_OS_WIN
#error "Qt does not see Windows: the check would test Linux code"
#endif

static_assert(!QT_CONFIG(xcb) && !QT_CONFIG(glib) && !QT_CONFIG(getifaddrs) && !QT_CONFIG(inotify),
              "the Linux feature overrides are not in effect");
static_assert(QT_CONFIG(sspi) && QT_CONFIG(schannel), "the Windows network features are off");
static_assert(sizeof(long) == 4 && sizeof(wchar_t) == 2, "not a 64-bit Windows data model");

// Exists only in a Windows build of Qt.
[[maybe_unused]] static QWinEventNotifier* notificador = nullptr;
