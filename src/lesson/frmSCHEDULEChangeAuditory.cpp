/*
 * Drives the change-auditory window over a LessonInCell. Showing it chooses the cell's parity,
 * then its subgroup, which loads the chosen lesson's texts and the auditories free in that slot.
 * OK either takes the lesson's auditory away or moves the lesson to the grid's current auditory.
 * Both follow a confirmation and go through LessonWriter::changeAuditory.
 */
#include "frmSCHEDULEChangeAuditory.h"

#include "LessonWriter.h"
#include "base/ScheduleCodes.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSCHEDULEChangeAuditory::TformSCHEDULEChangeAuditory(AppContext& ctx)
    : cell(ctx), ADOQFreeAuditory(ctx.DM, QStringLiteral("ADOQFreeAuditory")), ctx_(ctx) {}

// Follows the chain the clerk would: a chosen parity fills the subgroups, and a chosen subgroup
// loads the lesson.
void TformSCHEDULEChangeAuditory::FormShow() {
    cell.start();
    if (cell.cbEveryWeek.chosen())
        cbEveryWeekClick();
}

void TformSCHEDULEChangeAuditory::cbEveryWeekClick() {
    cell.FillSubGroupList();
    if (cell.cbSubGroup.chosen())
        cbSubGroupClick();
}

void TformSCHEDULEChangeAuditory::cbSubGroupClick() {
    if (cell.loadChosenLesson()) {
        const QueryObject& l = cell.lesson;
        EditGroups = l.text(QStringLiteral("Groups"));
        EditSubjectName = l.text(QStringLiteral("SubjectName"));
        EditStudyTypeName = l.text(QStringLiteral("StudyTypeName"));
        EditSubGroup = codes::subGroupText(l.integer(QStringLiteral("SubGroup")));
        EditFIO = l.text(QStringLiteral("FullFIO"));
        EditKafedraName = l.text(QStringLiteral("KafedraName"));
        EditOldAuditoryName = l.text(QStringLiteral("AuditoryName"));
        LoadFreeAuditories();
    }
}

// An auditory is listed unless a lesson of the board's year and semester uses it in this day and
// pair with an overlapping parity. For a one-parity lesson, only lessons of parity 0 or of that
// same parity count. An every-week lesson counts lessons of every parity.
void TformSCHEDULEChangeAuditory::LoadFreeAuditories() {
    const LessonBoard& b = cell.board();
    QString sql = QStringLiteral("SELECT a.id_auditorium, a.number, COALESCE(a.note, '') AS note FROM Auditoriums a "
                                 "WHERE a.id_auditorium NOT IN (SELECT sch.AuditoryID FROM SCHSchedule sch "
                                 "WHERE sch.AcadYearID = ? AND sch.IsSemestrAutumn = ?");
    QVariantList values{b.academicYearId().toInt(), b.semesterFlag()};
    const int parity = cell.chosenParity();
    if (parity != codes::kEveryWeek) {
        sql += QStringLiteral(" AND sch.EveryWeek IN (0, ?)");
        values << parity;
    }
    sql += QStringLiteral(" AND sch.WeekDayID = ? AND sch.PairNumber = ?) ORDER BY a.number");
    values << cell.WeekDay << cell.PairN;
    ADOQFreeAuditory.close();
    ADOQFreeAuditory.setSql(sql, values);
    ADOQFreeAuditory.open();
}

void TformSCHEDULEChangeAuditory::cmdOKClick() {
    if (!cell.cbSubGroup.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("В списке \"Подгруппа\" не указано ни одного значения!\r\n"
                                            "Попробуйте закрыть это окно и заново сменить аудиторию."));
        return;
    }
    const LessonBoard& b = cell.board();
    const conflicts::Slot slot{b.academicYearId().toLongLong(), b.semesterFlag(), cell.WeekDay, cell.PairN};
    const QString taken = QStringLiteral("Выбранная аудитория уже не свободна! Похоже, данную аудиторию уже выбрали для "
                                         "другого занятия.");
    // Writes under the slot's lock, where the auditory is looked at once more.
    auto apply = [&](int auditory) {
        // Returns true only when the write went through. A refusal or SQL error has already been
        // shown, so the caller only decides whether to close.
        try {
            LessonWriter writer(ctx_.DM);
            writer.setAuthor(ctx_.CurrentUserId);
            if (writer.changeAuditory(cell.chosenLessonId(), slot, cell.chosenParity(), auditory))
                return true;
            ctx_.ShowInfoMessage(taken);
        } catch (const SqlError& e) {
            ctx_.ShowErrorMessage(QStringLiteral("Ошибка при попытке записи данных:\r\n<<") + e.message() + QStringLiteral(">>"));
        }
        return false;
    };
    // Taking the auditory away is written as auditory 0 and needs no free-auditory check.
    if (chkUnsetAuditory) {
        if (ctx_.ui.confirmYesNo(QStringLiteral("Вы действительно хотите СНЯТЬ аудиторию для текущего занятия?")) && apply(0))
            closeWith(mrOk);
        return;
    }
    // The grid's row is the query's current row, so an unopened, empty or past-the-end query means
    // no auditory is chosen.
    if (!ADOQFreeAuditory.isOpen() || ADOQFreeAuditory.isEmpty() || ADOQFreeAuditory.eof()) {
        ctx_.ShowInfoMessage(QStringLiteral("Выберите аудиторию!"));
        return;
    }
    const int auditory = ADOQFreeAuditory.integer(QStringLiteral("id_auditorium"));
    // Checked before the question so the clerk is not asked about an auditory taken since the list
    // was loaded; the write checks again under the lock.
    const bool takenNow = LessonWriter(ctx_.DM).auditoryTaken(slot, cell.chosenParity(), auditory);
    if (takenNow) {
        ctx_.ShowInfoMessage(taken);
        return;
    }
    if (ctx_.ui.confirmYesNo(QStringLiteral("Вы действительно хотите СМЕНИТЬ аудиторию для текущего занятия?")) &&
        apply(auditory))
        closeWith(mrOk);
}

}  // namespace tt
