/*
 * Builds the history window's list and reverts a chosen change. Reload reads the matching history
 * rows newest first and finishes that statement. It then turns each row's stored before and after
 * values into readable parts through describe, which resolves ids to names through nameOf and its
 * per-window cache. Parts found on only one side become changedBefore and changedAfter.
 * cmdRevertClick confirms with the clerk, calls LessonWriter::revert with the chosen history id,
 * and reloads after a save or an SQL error, so the revert appears as a row of its own.
 */
#include "frmLessonHistory.h"

#include "LessonWriter.h"
#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QDateTime>
#include <QSqlQuery>

namespace tt {

namespace {
// The number of rounds cmdRevertClick tries when the clerk keeps accepting busy objects that
// change again before the write.
constexpr int kMaxRevertAttempts = 3;
}

TformLessonHistory::TformLessonHistory(AppContext& ctx) : ctx_(ctx) {}

// A kind number outside HistoryKind's cases gives an empty label.
QString TformLessonHistory::kindName(int kind) {
    switch (HistoryKind(kind)) {
    case HistoryKind::Added:
        return QStringLiteral("Добавлено");
    case HistoryKind::Edited:
        return QStringLiteral("Изменено");
    case HistoryKind::AuditoryChanged:
        return QStringLiteral("Смена аудитории");
    case HistoryKind::Deleted:
        return QStringLiteral("Удалено");
    case HistoryKind::Pasted:
        return QStringLiteral("Вставлено");
    case HistoryKind::Reverted:
        return QStringLiteral("Возврат");
    case HistoryKind::RolledOver:
        return QStringLiteral("Перенос");
    }
    return QString();
}

// Day and pair join the caption only when a single slot is shown (day != 0); the list is filled
// afterwards from the same fields.
void TformLessonHistory::FormShow() {
    Caption = QStringLiteral("История: ") + groupName + QStringLiteral(", ") + codes::semesterName(autumn).toLower() +
              QStringLiteral(" семестр");
    if (day != 0)
        Caption += QStringLiteral(", ") + codes::weekDayName(day) + QStringLiteral(", ") + QString::number(pair) +
                   QStringLiteral(" пара");
    Reload();
}

// Returns the first column of sql run with id, trimmed, and caches it, so each name costs one
// round trip per window. Id 0 gives an empty string and is not cached. An id with no row gives "№
// <id>", e.g. "№ 42", and that text is cached too.
QString TformLessonHistory::nameOf(const QString& sql, qint64 id) {
    if (id == 0)
        return QString();
    // The statement is part of the key because the same number can be a teacher in one statement
    // and a group in another.
    const QString key = sql + QLatin1Char('\n') + QString::number(id);
    const auto found = names_.constFind(key);
    if (found != names_.constEnd())
        return *found;
    QSqlQuery& q = ctx_.DM.run(sql, {id});
    const QString name = q.next() ? q.value(0).toString().trimmed() : QStringLiteral("№ %1").arg(id);
    q.finish();
    names_.insert(key, name);
    return name;
}

// Parts come in a fixed order: kind and subject, teachers, auditory, groups, subgroup, parity,
// week range, date. An empty text, meaning no lesson on that side, gives an empty list.
QStringList TformLessonHistory::describe(const QString& valuesText) {
    if (valuesText.isEmpty())
        return {};
    const LessonData l = lessonFromValuesText(valuesText, conflicts::Slot{});
    QStringList parts;
    // The id may be a discipline or a row of SCHSchedule_discp_pasp, and COALESCE prefers the
    // discipline's name. The one-row table x always yields a row, so an id matching neither shows
    // as an empty subject rather than "№ id".
    QString subject = nameOf(QStringLiteral("SELECT COALESCE(d.p34, p.p34) FROM (SELECT CAST(? AS INTEGER) AS id) x "
                                            "LEFT JOIN discipline d ON d.id_discipline = x.id "
                                            "LEFT JOIN SCHSchedule_discp_pasp p ON p.id_discip_rast = x.id"),
                             l.subject);
    const QString type = nameOf(QStringLiteral("SELECT StudyTypeName FROM SCHStudyType WHERE ID = ?"), l.studyType);
    // Without a kind name, the subject stands alone.
    parts << (type.isEmpty() ? subject : type + QStringLiteral(": ") + subject);
    QStringList teachers;
    for (const int t : {l.teacher, l.teacher2})
        if (t != 0)
            teachers << nameOf(QStringLiteral("SELECT FIO FROM SCHTeacherName WHERE id_teacher = ?"), t);
    if (!teachers.isEmpty())
        parts << teachers.join(QStringLiteral(", "));
    parts << (l.auditory != 0
                  ? QStringLiteral("ауд. ") + nameOf(QStringLiteral("SELECT number FROM Auditoriums WHERE id_auditorium = ?"),
                                                    l.auditory)
                  : QStringLiteral("без аудитории"));
    QStringList groups;
    for (const qint64 g : l.groups)
        groups << nameOf(QStringLiteral("SELECT p20 FROM \"group\" WHERE id_group = ?"), g);
    if (!groups.isEmpty())
        parts << QStringLiteral("группы: ") + groups.join(QStringLiteral(", "));
    if (l.subGroup != 0)
        parts << QStringLiteral("подгруппа ") + QString::number(l.subGroup);
    parts << QStringLiteral("неделя: ") + codes::everyWeekName(l.parity);
    const QString weekSql = QStringLiteral("SELECT num_nedeli FROM nedeli_shedule WHERE id_nedel_shedule = ?");
    // The range shows when either end is set, and the missing end shows as "…". For example, only
    // a first week numbered 3 gives "недели 3–…".
    if (l.begWeekKey || l.endWeekKey)
        parts << QStringLiteral("недели %1–%2")
                     .arg(l.begWeekKey ? nameOf(weekSql, *l.begWeekKey) : QStringLiteral("…"),
                          l.endWeekKey ? nameOf(weekSql, *l.endWeekKey) : QStringLiteral("…"));
    if (l.date.isValid())
        parts << QStringLiteral("дата ") + l.date.toString(QStringLiteral("dd.MM.yyyy"));
    return parts;
}

// The chosen row is kept by history id across the reload. If that id is still listed it is chosen
// again; otherwise the newest row is chosen. The revert button follows whether any row is chosen.
void TformLessonHistory::Reload() {
    const int chosenId = chosen >= 0 && chosen < rows.size() ? rows.at(chosen).historyId : 0;
    rows.clear();
    chosen = -1;
    QString sql = QStringLiteral("SELECT ID, ScheduleID, Kind, ChangedAt, UserLogin, WeekDayID, PairNumber, ValuesBefore, "
                                 "ValuesAfter FROM SCHScheduleHistory WHERE AcadYearID = ? AND IsSemestrAutumn = ? "
                                 "AND Groups LIKE ?");
    // The pattern finds the id only between commas. For group 5, "%,5,%" matches ",5,12," but not
    // ",15,".
    QVariantList values{yearId, autumn, QStringLiteral("%,%1,%").arg(groupId)};
    if (day != 0) {
        sql += QStringLiteral(" AND WeekDayID = ? AND PairNumber = ?");
        values << day << pair;
    }
    sql += QStringLiteral(" ORDER BY ID DESC");
    QSqlQuery& q = ctx_.DM.run(sql, values);
    struct Raw {
        Row row;
        QString after;
    };
    QList<Raw> raw;
    while (q.next()) {
        Raw r;
        r.row.historyId = q.value(0).toInt();
        r.row.lessonId = q.value(1).toInt();
        r.row.kind = q.value(2).toInt();
        // ChangedAt may come as text or as a date-time. Text is cut to its first 19 characters,
        // the "yyyy-MM-dd hh:mm:ss" part, so anything after the seconds does not stop the parse.
        const QVariant at = q.value(3);
        const QDateTime when = at.metaType().id() == QMetaType::QString
                                   ? QDateTime::fromString(at.toString().left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                                   : at.toDateTime();
        r.row.when = when.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
        r.row.who = q.value(4).toString();
        r.row.what = kindName(r.row.kind);
        r.row.slot = codes::weekDayName(q.value(5).toInt()) + QStringLiteral(", ") + q.value(6).toString() +
                     QStringLiteral(" пара");
        r.row.valuesBefore = q.value(7).toString();
        r.after = q.value(8).toString();
        raw << r;
    }
    q.finish();
    // The names are looked up once the list's statement is done with.
    for (Raw& r : raw) {
        const QStringList before = describe(r.row.valuesBefore);
        const QStringList after = describe(r.after);
        r.row.before = before.join(QStringLiteral("; "));
        r.row.after = after.join(QStringLiteral("; "));
        // Differences are found only when both sides exist, so an added or deleted lesson has no
        // changed parts. Parts are compared as whole strings: a change of one teacher marks the
        // whole teachers part on both sides.
        if (!before.isEmpty() && !after.isEmpty()) {
            for (const QString& part : before)
                if (!after.contains(part))
                    r.row.changedBefore << part;
            for (const QString& part : after)
                if (!before.contains(part))
                    r.row.changedAfter << part;
        }
        if (r.row.historyId == chosenId)
            chosen = int(rows.size());
        rows << r.row;
    }
    if (chosen < 0 && !rows.isEmpty())
        chosen = 0;
    btnRevertEnabled = chosen >= 0;
}

// An index outside the list clears the choice and disables the revert button.
void TformLessonHistory::rowClick(int index) {
    chosen = index >= 0 && index < rows.size() ? index : -1;
    btnRevertEnabled = chosen >= 0;
}

// When ObjectsBusy comes back and the clerk accepts, the named objects go back to revert as
// confirmed and the next round runs. Any other refusal is reported and ends the click without a
// reload.
void TformLessonHistory::cmdRevertClick() {
    if (chosen < 0 || chosen >= rows.size()) {
        ctx_.ShowInfoMessage(QStringLiteral("Выберите изменение, которое нужно отменить."));
        return;
    }
    // A copy, because Reload clears rows.
    const Row row = rows.at(chosen);
    // An empty before-state means this change created the lesson, so going back to before it
    // deletes the lesson, and the question says so.
    const QString question =
        row.valuesBefore.isEmpty()
            ? QStringLiteral("Занятие было добавлено этим изменением. Вернуть расписание к состоянию до него, то есть "
                             "УДАЛИТЬ занятие?")
            : QStringLiteral("Вернуть занятие к состоянию до этого изменения?\r\n") + row.before;
    if (!ctx_.ui.confirmYesNo(question))
        return;
    // The earlier state is parsed only to name its groups in the refusal messages.
    const LessonData earlier = lessonFromValuesText(row.valuesBefore, conflicts::Slot{});
    LessonWriter writer(ctx_.DM);
    writer.setAuthor(ctx_.CurrentUserId);
    QString confirmed;
    for (int attempt = 0; attempt < kMaxRevertAttempts; ++attempt) {
        WriteOutcome outcome;
        try {
            outcome = writer.revert(row.historyId, confirmed);
        } catch (const SqlError& e) {
            ctx_.ShowErrorMessage(QStringLiteral("Ошибка при попытке записи данных:\r\n<<") + e.message() +
                                  QStringLiteral(">>"));
            Reload();
            return;
        }
        switch (outcome.kind) {
        case WriteOutcome::Saved:
            reverted = true;
            Reload();
            return;
        case WriteOutcome::CellTaken:
        case WriteOutcome::GroupBusy: {
            // groupIndex indexes the earlier state's groups, and a negative index falls back to
            // the first. An index past the end gives id 0, whose name nameOf returns empty.
            const qint64 group = earlier.groups.value(qMax(0, outcome.groupIndex));
            ctx_.ShowInfoMessage(QStringLiteral("Группа ") +
                                 nameOf(QStringLiteral("SELECT p20 FROM \"group\" WHERE id_group = ?"), group) +
                                 QStringLiteral(" в указанный день и пару занята!"));
            return;
        }
        case WriteOutcome::GroupNotWorking: {
            QString names;
            for (const qint64 g : earlier.groups)
                names += nameOf(QStringLiteral("SELECT p20 FROM \"group\" WHERE id_group = ?"), g) + QStringLiteral("\r\n");
            ctx_.ShowInfoMessage(QStringLiteral("Выбранный день недели и пара указаны для группы ") + names +
                                 QStringLiteral(" как неучебный!!"));
            return;
        }
        case WriteOutcome::ObjectNotWorking:
            ctx_.ShowInfoMessage(QStringLiteral("Выбранный день недели и пара указаны для объекта \"") + outcome.name +
                                 QStringLiteral("\" как нерабочий!!"));
            return;
        case WriteOutcome::ObjectsBusy:
            if (!ctx_.ui.confirmOkCancel(QStringLiteral("В это время уже заняты: ") + outcome.name +
                                         QStringLiteral("\r Вы все равно хотите вернуть занятие??? ")))
                return;
            confirmed = outcome.name;
            break;
        }
    }
    // Reached only when every round ended with the clerk accepting busy objects that changed again
    // before the write.
    ctx_.ShowInfoMessage(QStringLiteral("Занятость преподавателей и аудиторий в этой паре всё время меняется: другие "
                                        "пользователи сейчас сохраняют занятия в неё. Попробуйте ещё раз."));
}

}  // namespace tt
