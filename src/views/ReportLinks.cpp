/*
 * Builds the address of a named report on the report server from a base address stored in the
 * database and opens it in the browser, telling the clerk through the context when the base is not
 * set or no browser opens it.
 */
#include "ReportLinks.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

QString serverReportUrl(const QString& base, const QString& reportName) {
    return base + QStringLiteral("/ReportServer/Pages/ReportViewer.aspx?%2fVUZ%2f") + reportName +
           QStringLiteral("&rs:Command=Render");
}

void openServerReport(AppContext& ctx, const QString& reportName) {
    QueryObject& q = ctx.DM.ADOQExec;
    q.close();
    q.setSql(QStringLiteral("SELECT n_field FROM VuzDefaults WHERE (id_vuz_defaults = 22)"));
    q.open();
    // The base is trimmed, so a value of only spaces counts as not set, the same as no row at all.
    const QString base = q.text(QStringLiteral("n_field")).trimmed();
    if (q.isEmpty() || base.isEmpty()) {
        ctx.ShowInfoMessage(QStringLiteral("Не задан адрес сервера отчетов (таблица VuzDefaults, строка 22). "
                                           "Обратитесь к администратору."));
        return;
    }
    const QString url = serverReportUrl(base, reportName);
    // When no browser opens, the full address is shown instead so the clerk can still reach the
    // report.
    if (!ctx.ui.openUrl(url))
        ctx.ShowInfoMessage(QStringLiteral("Не удалось открыть браузер. Адрес отчета:\r\n") + url);
}

}  // namespace tt
