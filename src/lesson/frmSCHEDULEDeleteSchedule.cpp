#include "frmSCHEDULEDeleteSchedule.h"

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
    if (!cell.cbSubGroup.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Подгруппа."));
        return;
    }
    if (!ctx_.ui.confirmYesNo(QStringLiteral("Вы действительно хотите УДАЛИТЬ текущее занятие с расписания?")))
        return;
    // The lesson's stream-group rows go with it (the database cascades the delete).
    ctx_.DM.execute(QStringLiteral("DELETE FROM SCHSchedule WHERE ID = ?"), {cell.chosenLessonId()});
    closeWith(mrOk);
}

}  // namespace tt
