#pragma once
// Links to the reports published on the report server: its base address from the database and
// the fixed path of one report, opened in the default browser.

#include <QString>

namespace tt {

class AppContext;

// The address of a report under the given base.
QString serverReportUrl(const QString& base, const QString& reportName);

// Reads the base address (VuzDefaults, row 22) and opens the report. Tells the clerk when the
// address is not set or no browser could open it.
void openServerReport(AppContext& ctx, const QString& reportName);

}  // namespace tt
