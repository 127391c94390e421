#pragma once
// "timetable-admin publish" (the static site and its calendars, once or kept current with
// --watch) and "timetable-admin calendar" (the teaching calendar the site needs: semesters' first
// days, bell times, time zone, site name). The program's main adds them (admin::addCommand).

#include "server/AdminCommand.h"

namespace tt {

admin::ExtraCommand publishAdminCommand();
admin::ExtraCommand calendarAdminCommand();

}  // namespace tt
