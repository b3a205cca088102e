// The network features of Debian's Qt as a Windows build of Qt has them
// (see QtCore/qtcore-config.h): no getifaddrs, GSSAPI or SCTP; SSPI and
// Schannel instead.
#include_next <QtNetwork/qtnetwork-config.h>

#undef QT_FEATURE_getifaddrs
#define QT_FEATURE_getifaddrs -1
#undef QT_FEATURE_ipv6ifname
#define QT_FEATURE_ipv6ifname -1
#undef QT_FEATURE_gssapi
#define QT_FEATURE_gssapi -1
#undef QT_FEATURE_sctp
#define QT_FEATURE_sctp -1
#undef QT_FEATURE_sspi
#define QT_FEATURE_sspi 1
#undef QT_FEATURE_schannel
#define QT_FEATURE_schannel 1
#undef QT_NO_SSPI
