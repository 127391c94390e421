#pragma once
// Program-wide values of one running program: the logged-in user, the remembered choices, the
// picker hand-over values, the window registry; the settings file and the message boxes.
// Windows receive the context; nothing here is global, so two contexts never see each other.

#include "UserInteraction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>

namespace tt {

class TDM;
class ChildWindow;
class ChangeFeed;
class QueryObject;
struct Choice;

inline constexpr int kWindowSlots = 21;

class AppContext {
public:
    // programPath: the executable file; settings.ini and Data/ live in its folder or in the
    // configuration folders (base/ProgramPlaces.h).
    AppContext(TDM& dm, UserInteraction& ui, const QString& programPath);

    TDM& DM;
    UserInteraction& ui;
    // What other clerks change, when the program follows it (none in tests that do not).
    ChangeFeed* changeFeed = nullptr;

    // The logged-in user.
    bool LoginFailed = true;
    int CurrentUserId = 0;
    QString CurrentLogin;
    QStringList UserFacultyIDs;
    QStringList UserFacultyNames;

    // Remembered choices, as text.
    QString RememberedAcadYearID;
    QString RememberedSemestr;
    QString RememberedDepartmentID;

    // Picker hand-over values.
    QString GroupPickerFacultyID;
    QString PickedGroupID;
    QString PickedGroupName;
    QString EmployeePickerTeacherID;
    int PickedEmployeeID = 0;
    QString PickedEmployeeName;
    int PickedEmployee2ID = 0;
    QString PickedEmployee2Name;
    int PickedAuditoryID = 0;
    QString PickedAuditoryName;

    // The last teacher search of "Преподаватели" (-1: none yet): the window opens on it again.
    QString TeacherSearchText;
    int TeacherSearchBy = -1;

    // The window registry: captions of the open numbered windows and their logic objects.
    std::array<QString, kWindowSlots> WindowCaptions;
    std::array<ChildWindow*, kWindowSlots> Windows{};

    // Where the program is.
    const QString& programDir() const { return programDir_; }
    const QString& programFileName() const { return programFileName_; }
    // The folder of the connection file found first (base/ProgramPlaces.h); Data/ next to the
    // program when there is none. A relative embedded database file is read against it.
    QString dataDir() const;

    // settings.ini next to the program, or in the user's configuration folder when the
    // program's folder cannot be written.
    QString settingsFilePath() const;
    QString settingsSection() const { return QStringLiteral("Settings-") + programFileName_; }
    QString ReadSetting(const QString& key) const;
    void WriteSetting(const QString& key, const QString& value) const;

    void ShowErrorMessage(const QString& text) const { ui.ShowErrorMessage(text); }
    void ShowInfoMessage(const QString& text) const { ui.ShowInfoMessage(text); }

private:
    QString programDir_;
    QString programFileName_;
};

// True when the text holds one of the fragments refused in typed search text (case-sensitive).
bool HasDangerousSql(const QString& text);

// A date for a bound value: the day at midnight, or with its time of day when withTime is set.
QDateTime SqlDateValue(bool withTime, const QDateTime& value);

// Fills a drop-down and its ids from a statement and chooses the first item.
void FillChoice(QueryObject& q, const QString& sql, const QVariantList& values, const QString& idField,
                const QString& textField, Choice& choice, QStringList& ids);
// Fills a window's academic years (ordered by their text, with their ids) and chooses the one
// the program remembers, else the first.
void LoadAcademicYears(AppContext& ctx, Choice& years, QStringList& yearIds);

}  // namespace tt

#include <functional>

namespace tt {

// Runs a handler the way the program's default error report does: a database error or a
// refused call ends the handler and is shown in an error box with the server's message.
// Returns false when the handler failed.
bool RunHandler(const AppContext& ctx, const std::function<void()>& handler);

}  // namespace tt
