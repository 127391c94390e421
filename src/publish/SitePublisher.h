#pragma once
// The published timetable: a static site of plain files that any web server serves. An index with
// a search box over the groups, teachers and auditories, one page per group, teacher and auditory
// that has lessons in the semester (the week grid with odd and even weeks, subgroups and teaching
// weeks, today marked by the reader's browser, one column per day on a narrow screen, printable),
// and beside each page its iCalendar file: one recurring event per lesson on its real dates.
//
// The pages come from mustache templates (templates/site/, restyled by a university like the
// export templates), every text escaped by the template engine for HTML; the calendars are made
// by libical, which escapes each text for iCalendar. File names carry only the kind and the id,
// never a name, and every file is written beside itself and renamed over the old one, so a reader
// never gets half a file and nothing is written outside the site's folder.
//
// Only what students and teachers see is read: the lessons of the semester with their subjects,
// groups, teachers and auditories. No logins, no history, no non-working slots.

#include "reference/TeachingCalendar.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

#include <QSqlDatabase>

namespace tt {

struct Change;

enum class OwnerKind { Group = 0, Teacher = 1, Auditory = 2 };

struct OwnerKey {
    OwnerKind kind = OwnerKind::Group;
    qint64 id = 0;
    bool operator==(const OwnerKey& o) const { return kind == o.kind && id == o.id; }
};
inline size_t qHash(const OwnerKey& k, size_t seed = 0) { return ::qHash(qint64(k.kind) * 4000000000LL + k.id, seed); }

struct PublishedLesson {
    qint64 id = 0;
    int day = 0;
    int pair = 0;
    int subGroup = 0;
    int everyWeek = 0;
    int begWeek = 0;  // 0: from the semester's first week
    int endWeek = 0;  // 0: to its last
    QString studyType;
    QString subject;
    qint64 teacher1 = 0, teacher2 = 0;
    qint64 auditory = 0;
    QString auditoryName;
    QList<qint64> groups;
    QStringList groupNames;

    QList<OwnerKey> owners() const;
};

struct PublishRequest {
    int yearId = 0;
    int autumn = 1;
    qint64 faculty = 0;  // 0: the whole university
    QString outputFolder;
    // Where owner.html.mustache, index.html.mustache and the style are; empty: the program's
    // template folders (base/ProgramPlaces.h), their site/ subfolder.
    QString templatesFolder;
    // The program's folder the template folders are found from (empty: this process's).
    QString programDir;
};

class PublishRefused : public std::runtime_error {
public:
    explicit PublishRefused(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

struct PublishCounts {
    int pages = 0;      // owner pages written (and as many calendars)
    int lessons = 0;
    bool index = false;  // the index was written
};

// The year and semester the calendar says today falls in (or the last begun); refused when the
// calendar has none.
std::pair<int, int> currentSemester(const TeachingCalendar& calendar, const QDate& today);

// The iCalendar UID of a lesson: the lesson's id and the site's name, the same whatever the
// lesson's slot, teacher or groups become.
QString lessonUid(qint64 lessonId, const QString& siteName);

class SitePublisher {
public:
    // Reads the calendar and checks the request: refused (PublishRefused, in Russian) when the
    // semester has no calendar, the folder cannot be made or written, or the templates are missing.
    SitePublisher(const QSqlDatabase& db, PublishRequest request);
    ~SitePublisher();

    // Reads the whole semester and writes every page and calendar, the index and the style.
    PublishCounts publishAll();
    // After a change (ChangeFeed): re-reads the lessons of the owners it names and rewrites only
    // their pages and calendars (the index too when an owner got its first lesson or lost its
    // last). A change of everything or of another semester: publishAll or nothing.
    PublishCounts publishChange(const Change& change);

    // The files of an owner, relative to the site's folder: "group-12.html", "group-12.ics".
    static QString pageName(const OwnerKey& owner);
    static QString calendarName(const OwnerKey& owner);
    const PublishRequest& request() const { return request_; }
    const TeachingCalendar& calendar() const { return calendar_; }

private:
    struct Model;
    void readNames();
    QList<PublishedLesson> readLessons(const QString& condition, const QVariantList& values);
    void addLessons(const QList<PublishedLesson>& lessons);
    void writeOwner(const OwnerKey& owner);
    void writeIndex();
    void writeFile(const QString& name, const QByteArray& content);
    QString ownerName(const OwnerKey& owner) const;

    QSqlDatabase db_;
    PublishRequest request_;
    TeachingCalendar calendar_;
    SemesterStart semester_;
    std::unique_ptr<Model> model_;
    QString ownerTemplate_;
    QString indexTemplate_;
    QList<QPair<QString, QByteArray>> assets_;
};

}  // namespace tt
