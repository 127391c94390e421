// timetable-admin: create, upgrade and fill timetable databases, add users, write the
// connection file and call server procedures by name.

#include "lesson/RolloverCommand.h"
#include "publish/PublishCommand.h"
#include "server/AdminCommand.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("timetable-admin"));
    tt::admin::addCommand(tt::rolloverAdminCommand());
    tt::admin::addCommand(tt::publishAdminCommand());
    tt::admin::addCommand(tt::calendarAdminCommand());
    return tt::admin::run(QCoreApplication::arguments().mid(1));
}
