/*
 * Drives the delete-lesson window over a LessonInCell. A chosen parity fills the subgroups, and a
 * chosen subgroup loads that lesson's texts into the read-only boxes. OK removes that lesson
 * through LessonWriter after a confirmation and closes the window.
 */
#include "frmSCHEDULEDeleteSchedule.h"

#include "LessonWriter.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSCHEDULEDeleteSchedule::TformSCHEDULEDeleteSchedule(AppContext& ctx) : cell(ctx), ctx_(ctx) {}

void TformSCHEDULEDeleteSchedule::FormShow() {
    cell.start();
    if (cell.cbEveryWeek.chosen())
        cbEveryWeekClick();
}

void TformSCHEDULEDeleteSchedule::cbEveryWeekClick() {
    cell.FillSubGroupList();
    if (cell.cbSubGroup.chosen())
        cbSubGroupClick();
}

void TformSCHEDULEDeleteSchedule::cbSubGroupClick() {
    if (!cell.loadChosenLesson())
        return;
    const QueryObject& l = cell.lesson;
    EditGroups = l.text(QStringLiteral("Groups"));
    EditSubjectName = l.text(QStringLiteral("SubjectName"));
    EditStudyTypeName = l.text(QStringLiteral("StudyTypeName"));
    EditKafedraName = l.text(QStringLiteral("KafedraName"));
    EditFIO = l.text(QStringLiteral("FullFIO"));
    EditAuditoryName = l.text(QStringLiteral("AuditoryName"));
}

void TformSCHEDULEDeleteSchedule::cmdOKClick() {
    // Without a chosen subgroup there is no lesson id to delete.
    if (!cell.cbSubGroup.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Подгруппа."));
        return;
    }
    if (!ctx_.ui.confirmYesNo(QStringLiteral("Вы действительно хотите УДАЛИТЬ текущее занятие с расписания?")))
        return;
    // Under the slot's lock, with its history row; a lesson deleted meanwhile is gone all the same.
    const LessonBoard& b = cell.board();
    const conflicts::Slot slot{b.academicYearId().toLongLong(), b.semesterFlag(), cell.WeekDay, cell.PairN};
    LessonWriter writer(ctx_.DM);
    writer.setAuthor(ctx_.CurrentUserId);
    writer.remove(cell.chosenLessonId(), slot);
    closeWith(mrOk);
}

}  // namespace tt
