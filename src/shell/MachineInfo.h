#pragma once
// The computer's name and local network address that the login reports.

#include <QString>

namespace tt {

struct MachineInfo {
    QString computerName;
    QString localIp;
    // This machine: its host name and the first IPv4 address of a running, non-loopback interface
    // (127.0.0.1 when it has none).
    static MachineInfo current();
};

}  // namespace tt
