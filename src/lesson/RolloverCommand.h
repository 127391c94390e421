#pragma once
// "timetable-admin rollover": the timetable rollover (LessonRollover) on the command line, for a
// whole university or a faculty. The admin command of the database side lends it its command
// line; the program's main adds it (admin::addCommand).

#include "server/AdminCommand.h"

namespace tt {

admin::ExtraCommand rolloverAdminCommand();

}  // namespace tt
