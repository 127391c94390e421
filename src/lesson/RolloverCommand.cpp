/*
 * Implements the "rollover" admin command, which carries the lessons of one academic year and
 * semester into another. It reads every option first, then opens the database to resolve the
 * years, the faculty and the group names. It asks LessonRollover for a preview plan, prints that
 * plan's counts and the lessons it will not copy as they are, and only then applies the same plan,
 * unless --dry-run was given. Exit code 0 means success; 1 means the plan was refused or the apply
 * failed.
 */
#include "RolloverCommand.h"

#include "LessonRollover.h"
#include "server/AdminCommand.h"
#include "server/AdminOptions.h"
#include "server/UniversityRows.h"
#include "shell/DataMod.h"
#include "base/ScheduleCodes.h"

#include <QSqlQuery>

namespace tt {

namespace {

// One of two opposite flags; fallback when neither is given.
bool choice(admin::Options& o, const QString& yes, const QString& no, bool fallback) {
    // Both flags are read before the check so that each one is consumed. For example, with
    // fallback true and only the "no" flag given, y=false and n=true, so the result is false.
    const bool y = o.flag(yes);
    const bool n = o.flag(no);
    if (y && n)
        throw admin::UsageError(QStringLiteral("Укажите либо %1, либо %2.").arg(yes, no));
    // Gives true when "yes" is given; when neither flag is given, gives the fallback.
    return y || (!n && fallback);
}

int runRollover(const DbTarget& target, admin::Options& o, QTextStream& out) {
    // All options are taken before expectNoMore, so any leftover, unknown option is rejected
    // before the database is opened.
    const QString fromYear = o.take(QStringLiteral("--from-year"));
    const QString fromSemester = o.take(QStringLiteral("--from-semester"));
    const QString toYear = o.take(QStringLiteral("--to-year"));
    const QString toSemester = o.take(QStringLiteral("--to-semester"));
    const QString faculty = o.take(QStringLiteral("--faculty"));
    const QStringList groupOptions = o.takeAll(QStringLiteral("--groups"));
    RolloverRequest r;
    r.fromAutumn = admin::semesterOption(QStringLiteral("--from-semester"), fromSemester);
    r.toAutumn = admin::semesterOption(QStringLiteral("--to-semester"), toSemester);
    r.copyOutsidePlan = choice(o, QStringLiteral("--copy-outside-plan"), QStringLiteral("--skip-outside-plan"), false);
    r.dropBusyAuditory = choice(o, QStringLiteral("--drop-busy-auditory"), QStringLiteral("--skip-busy-auditory"), true);
    const bool dryRun = o.flag(QStringLiteral("--dry-run"));
    o.expectNoMore();

    TDM dm;
    dm.setConnectionTarget(target);
    dm.open();
    // The years are resolved through the connection, so they can be given as a name, a first year
    // or a number.
    r.fromYear = admin::academicYearOption(dm.connection(), QStringLiteral("--from-year"), fromYear);
    r.toYear = admin::academicYearOption(dm.connection(), QStringLiteral("--to-year"), toYear);
    // Copying a semester onto itself is refused as a usage error.
    if (r.fromYear == r.toYear && r.fromAutumn == r.toAutumn)
        throw admin::UsageError(QStringLiteral("Год и семестр, откуда и куда переносится расписание, совпадают."));
    QString scope = QStringLiteral("весь университет");
    if (!faculty.isEmpty()) {
        // A faculty that cannot be resolved is reported as a usage error, so the clerk sees its
        // message rather than a failure.
        try {
            r.faculty = university::facultyId(dm.connection(), faculty);
        } catch (const university::Refusal& e) {
            throw admin::UsageError(e.message());
        }
        scope = QStringLiteral("факультет ") + faculty;
    }
    // --groups may be given several times, and each value may hold comma-separated names. Empty
    // pieces are skipped, and a name matches either the p20 column or the group id as text.
    for (const QString& option : groupOptions)
        for (const QString& name : option.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QVariant id = scalar(dm.connection(),
                                       QStringLiteral("SELECT id_group FROM \"group\" WHERE p20 = ? OR CAST(id_group AS "
                                                      "VARCHAR(20)) = ? ORDER BY id_group"),
                                       {name.trimmed(), name.trimmed()});
            if (id.isNull())
                throw admin::UsageError(QStringLiteral("--groups: группы «%1» нет.").arg(name.trimmed().left(40)));
            r.groups << id.toLongLong();
        }
    // The scope then reads, for example, "весь университет, групп: 3".
    if (!r.groups.isEmpty())
        scope += QStringLiteral(", групп: %1").arg(r.groups.size());

    LessonRollover rollover(dm);
    const RolloverPlan plan = rollover.preview(r);
    // A refused plan prints its reason and returns 1 before anything is written.
    if (plan.refused()) {
        out << plan.refusal << Qt::endl;
        return 1;
    }
    out << QStringLiteral("Перенос расписания (%1): %2 -> %3.")
               .arg(scope, fromYear + QStringLiteral(" ") + fromSemester, toYear + QStringLiteral(" ") + toSemester)
        << Qt::endl;
    // The total counts lessons copied with their auditory plus those copied without one. For
    // example, copied 10 and withoutAuditory 2 prints 12 (2 of them without an auditory). Each
    // item that is not a plain Copy is then listed.
    auto counts = [&](const QString& verb) {
        out << QStringLiteral("%1: %2 (из них без аудитории: %3), пропущено: %4.")
                   .arg(verb)
                   .arg(plan.copied + plan.withoutAuditory)
                   .arg(plan.withoutAuditory)
                   .arg(plan.skipped)
            << Qt::endl;
        for (const RolloverItem& item : plan.items) {
            if (item.decision == RolloverItem::Copy)
                continue;
            out << QStringLiteral("  %1 %2, %3 пара, %4, %5%6: %7")
                       .arg(item.decision == RolloverItem::Skip ? QStringLiteral("пропущено:")
                                                                : QStringLiteral("без аудитории:"),
                            codes::weekDayName(int(item.lesson.slot.day)))
                       .arg(item.lesson.slot.pair)
                       .arg(item.groupNames, item.subjectName,
                            item.teacherNames.isEmpty() ? QString() : QStringLiteral(", ") + item.teacherNames, item.reason)
                << Qt::endl;
        }
    };
    // A dry run prints the preview under its own wording and returns 0 without calling apply.
    if (dryRun) {
        counts(QStringLiteral("Будет перенесено (проверка, ничего не записано)"));
        return 0;
    }
    // The plan that was previewed and printed is the one applied.
    const RolloverOutcome done = rollover.apply(r, plan, nullptr);
    if (done.kind != RolloverOutcome::Done) {
        out << done.message << Qt::endl;
        return 1;
    }
    // After a successful apply, the numbers printed are those of the plan, shown under the
    // "Перенесено" wording.
    counts(QStringLiteral("Перенесено"));
    return 0;
}

}  // namespace

// Registers the command's name, its usage text, its help text and its handler.
admin::ExtraCommand rolloverAdminCommand() {
    return {"rollover",
            "rollover DB --from-year Y --from-semester autumn|spring --to-year Y --to-semester autumn|spring\n"
            "         [--faculty ID|NAME] [--groups NAME,...]... [--skip-outside-plan | --copy-outside-plan]\n"
            "         [--drop-busy-auditory | --skip-busy-auditory] [--dry-run]",
            "Переносит расписание учебного года и семестра в другой год и семестр: всего университета,\n"
            "факультета (--faculty) или групп (--groups, названия через запятую). Год — название (2025-2026),\n"
            "первый год (2025) или номер из list years. Каждое занятие проходит проверки сохранения:\n"
            "занятое время группы, нерабочие пары, занятый преподаватель — занятие пропускается; занятая\n"
            "аудитория снимается (--drop-busy-auditory, по умолчанию) или занятие пропускается\n"
            "(--skip-busy-auditory); дисциплина не из учебного плана группы на новый год пропускается\n"
            "(--skip-outside-plan, по умолчанию) или переносится (--copy-outside-plan). Всё переносится\n"
            "одной транзакцией; печатаются числа и пропущенные занятия с причинами. --dry-run только\n"
            "показывает, что будет сделано.",
            runRollover};
}

}  // namespace tt
