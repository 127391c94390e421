#pragma once
// What the reference dialogs share when they write a name: the checks before the write (empty,
// too long for its column) and telling a name another clerk took at the same moment from other
// failures.

#include <QString>

namespace tt {

class AppContext;
class SqlError;
enum class Engine;

// Longest texts the columns hold; the boxes refuse more, so that both engines keep the same text.
inline constexpr int kBuildingNameLength = 100;  // korpus.name_korpus
inline constexpr int kAuditoryNameLength = 100;  // Auditoriums.number
inline constexpr int kSubjectShortNameLength = 100;  // SCHSubjectShortName.SubjectShortName

// The refusal of a name longer than its column, or an empty text when it fits.
QString tooLongMessage(const QString& what, const QString& text, int length);

// The moment of a change as the change-date columns keep it ("yyyy-MM-dd HH:mm:ss", the
// clerk's clock), the same text on both engines.
QString changeTimestamp();

// Whether the failure is a unique index refusing a name (another clerk saved it first).
bool isDuplicateName(const SqlError& error, Engine engine);
// Whether the failure is a foreign key naming a row that is gone (deleted by another clerk).
bool isMissingReference(const SqlError& error, Engine engine);

}  // namespace tt
