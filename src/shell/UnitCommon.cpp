/*
 * Builds the program context from the executable's path, reads the [Connection] TLS settings once
 * at construction and hands them to the data module. It also gives the settings file, the data
 * folder and helpers the windows share. FillChoice and LoadAcademicYears load drop-downs through
 * the module's query objects, and RunHandler turns three error types into an error box.
 */
#include "UnitCommon.h"

#include "DataMod.h"
#include "base/IniFile.h"
#include "base/ProgramPlaces.h"
#include "QueryObject.h"
#include "WindowState.h"

#include <QDir>
#include <QFileInfo>

namespace tt {

AppContext::AppContext(TDM& dm, UserInteraction& interaction, const QString& programPath)
    : DM(dm),
      ui(interaction),
      programDir_(QFileInfo(programPath).absolutePath()),
      programFileName_(QFileInfo(programPath).fileName()) {
    // A university may require an encrypted, verified connection to its server: [Connection]
    // SSLMode and SSLRootCert, given by whoever installs the program. The file next to the
    // program counts even where the clerk may not write it; a relative certificate path is read
    // against the program's folder.
    QString file = settingsFilePath();
    // The first settings.ini found in the search folders wins; when none exists,
    // settingsFilePath() is used.
    for (const QString& dir : places::configSearchDirs(programDir_)) {
        const QString candidate = QDir(dir).filePath(QStringLiteral("settings.ini"));
        if (QFileInfo::exists(candidate)) {
            file = candidate;
            break;
        }
    }
    const QString section = QStringLiteral("Connection");
    const QString mode = ini::readValue(file, section, QStringLiteral("SSLMode"));
    QString rootCert = ini::readValue(file, section, QStringLiteral("SSLRootCert"));
    // A relative path is joined to the program's folder; an absolute one comes back unchanged from
    // QDir::absoluteFilePath.
    if (!rootCert.isEmpty())
        rootCert = QDir(programDir_).absoluteFilePath(rootCert);
    // With both keys empty, the module keeps whatever TLS settings it already had.
    if (!mode.isEmpty() || !rootCert.isEmpty())
        DM.setSecureConnection(mode, rootCert);
}

QString AppContext::dataDir() const {
    const QString found = places::findConnectionFile(programDir_);
    return found.isEmpty() ? QDir(programDir_).filePath(QStringLiteral("Data")) : QFileInfo(found).absolutePath();
}

QString AppContext::settingsFilePath() const {
    const QString file = places::settingsFile(programDir_);
    // The folder is created, so that a later write can make the file in it.
    QDir().mkpath(QFileInfo(file).absolutePath());
    return file;
}

QString AppContext::ReadSetting(const QString& key) const {
    return ini::readValue(settingsFilePath(), settingsSection(), key);
}

void AppContext::WriteSetting(const QString& key, const QString& value) const {
    ini::writeValue(settingsFilePath(), settingsSection(), key, value);
}

bool HasDangerousSql(const QString& text) {
    static const char* const fragments[] = {
        "--",     "/*",      "*/",     "@@",    "@",     "char",  "nchar",  "varchar", "nvarchar",
        "alter",  "begin",   "cast",   "create", "cursor", "declare", "delete", "drop", "exec",
        "execute", "fetch", "insert", "kill",  "open",  "sysobjects", "syscolumns", "table", "update"};
    // A plain substring match without word bounds: "created" contains "create" and is refused.
    for (const char* fragment : fragments)
        if (text.contains(QLatin1String(fragment), Qt::CaseSensitive))
            return true;
    return false;
}

QDateTime SqlDateValue(bool withTime, const QDateTime& value) {
    return withTime ? value : QDateTime(value.date(), QTime(0, 0));
}

}  // namespace tt

#include "server/Procedures.h"
#include "server/Schema.h"
#include "server/Sql.h"

namespace tt {

bool RunHandler(const AppContext& ctx, const std::function<void()>& handler) {
    // Only SqlError, ProcedureError and SchemaError are caught; any other exception leaves
    // RunHandler.
    try {
        handler();
        return true;
    } catch (const SqlError& e) {
        ctx.ShowErrorMessage(e.message());
    } catch (const ProcedureError& e) {
        ctx.ShowErrorMessage(e.message());
    } catch (const schema::SchemaError& e) {
        ctx.ShowErrorMessage(e.message());
    }
    return false;
}

void FillChoice(QueryObject& q, const QString& sql, const QVariantList& values, const QString& idField,
                const QString& textField, Choice& choice, QStringList& ids) {
    // Closed before taking the new statement and again after reading, so the shared query keeps no
    // rows.
    q.close();
    q.setSql(sql, values);
    q.open();
    // Items and ids are appended, not replaced, so callers clear them first; item i pairs with
    // ids[i].
    for (q.first(); !q.eof(); q.next()) {
        ids << q.text(idField);
        choice.items << q.text(textField);
    }
    q.close();
    if (!choice.items.isEmpty())
        choice.index = 0;
}

void LoadAcademicYears(AppContext& ctx, Choice& years, QStringList& yearIds) {
    yearIds.clear();
    years.clear();
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT id_a_year, p32 FROM a_year ORDER BY p32"), {}, QStringLiteral("id_a_year"),
               QStringLiteral("p32"), years, yearIds);
    if (years.items.isEmpty())
        return;
    const QString remembered = ctx.RememberedAcadYearID.trimmed();
    if (!remembered.isEmpty())
        years.index = int(yearIds.indexOf(remembered));
    if (!years.chosen())
        years.index = 0;
}

}  // namespace tt
