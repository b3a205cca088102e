// Debian's Qt headers were configured for Linux. Checked as Windows code,
// the features that only exist on Linux must read as absent, or X11 and
// glib API would compile "for Windows" without complaint.
#include_next <QtCore/qtcore-config.h>

#undef QT_FEATURE_glib
#define QT_FEATURE_glib -1
#undef QT_FEATURE_eventfd
#define QT_FEATURE_eventfd -1
#undef QT_FEATURE_inotify
#define QT_FEATURE_inotify -1
#undef QT_THREADSAFE_CLOEXEC
