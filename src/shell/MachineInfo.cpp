#include "MachineInfo.h"

#include <QNetworkInterface>
#include <QSysInfo>

namespace tt {

MachineInfo MachineInfo::current() {
    MachineInfo info;
    info.computerName = QSysInfo::machineHostName();
    info.localIp = QStringLiteral("127.0.0.1");
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : interfaces) {
        const auto flags = iface.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        // An interface with only IPv6 addresses is passed over for the next one.
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol) {
                info.localIp = entry.ip().toString();
                return info;
            }
        }
    }
    return info;
}

}  // namespace tt
