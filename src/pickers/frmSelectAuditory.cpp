/*
 * Lists the auditories of one building in one of two modes. One mode shows every auditory by a
 * plain query. The other shows the free ones, which a stored procedure returns for the open lesson
 * editor's slot, parity and weeks and the board's year and semester. FormShow loads the buildings,
 * which picks one and runs the current mode. Changing the building or the mode reruns that mode's
 * query into the same list, and selecting stores the focused row's id and number in the context.
 */
#include "frmSelectAuditory.h"

#include "PickerContext.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSelectAuditory::TformSelectAuditory(AppContext& ctx)
    : ADOQAuditoryList(ctx.DM, QStringLiteral("ADOQAuditoryList")), ctx_(ctx) {}

void TformSelectAuditory::FormShow() {
    // The free mode is chosen by default only when no origin was given and both the board and a
    // lesson editor are open; otherwise all auditories are shown.
    freeModeAvailable = !origin_ && openLessonEditor(ctx_) != nullptr && openBoard(ctx_) != nullptr;
    LoadBuildings();
    if (freeModeAvailable) {
        cxRadioButton1 = false;
        cxRadioButton2 = true;
        cxRadioButton2Click();
    } else {
        cxRadioButton1 = true;
        cxRadioButton2 = false;
        cxRadioButton1Click();
    }
}

void TformSelectAuditory::LoadBuildings() {
    cbBuilding.clear();
    strBuildingIDs.clear();
    FillChoice(ctx_.DM.ADOQTemp, QStringLiteral("SELECT id_korpus, name_korpus FROM korpus ORDER BY name_korpus"), {},
               QStringLiteral("id_korpus"), QStringLiteral("name_korpus"), cbBuilding, strBuildingIDs);
    if (!cbBuilding.items.isEmpty()) {
        // The opener's building wins when it is in the list; otherwise the first building is
        // taken. For example, an origin building no longer in the table gives index 0.
        const int opener = origin_ && !origin_->buildingId.isEmpty() ? int(strBuildingIDs.indexOf(origin_->buildingId)) : -1;
        cbBuilding.index = opener >= 0 ? opener : 0;
        cbBuildingClick();
    }
}

void TformSelectAuditory::cbBuildingClick() {
    if (!cbBuilding.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Корпус."));
        return;
    }
    if (cxRadioButton2)
        cxRadioButton2Click();
    else
        cxRadioButton1Click();
}

void TformSelectAuditory::cxRadioButton1Click() {
    ADOQAuditoryList.close();
    // With no building the list stays closed, so rowCount gives 0 and selecting reports the error.
    if (!cbBuilding.chosen())
        return;
    ADOQAuditoryList.setSql(QStringLiteral("SELECT id_auditorium, id_korpus, number, COALESCE(note, '') AS note "
                                           "FROM Auditoriums WHERE id_korpus = ? ORDER BY number"),
                            {buildingId().toInt()});
    ADOQAuditoryList.open();
}

void TformSelectAuditory::cxRadioButton2Click() {
    ADOQAuditoryList.close();
    const LessonEditorContext* editor = origin_ ? nullptr : openLessonEditor(ctx_);
    const BoardContext* board = origin_ ? nullptr : openBoard(ctx_);
    // An origin, a closed board or a missing editor leaves the list closed, because there is no
    // slot to test.
    if (!cbBuilding.chosen() || !editor || !board)
        return;
    ProcParams p{{QStringLiteral("AcadYearID"), board->academicYearId()},
                 {QStringLiteral("IsSemestrAutumn"), board->semesterFlag()},
                 {QStringLiteral("WeekDayID"), editor->lessonWeekDay()},
                 {QStringLiteral("PairNumber"), editor->lessonPair()},
                 {QStringLiteral("id_korpus"), buildingId()},
                 {QStringLiteral("everyWeek"), editor->chosenParityCode()}};
    // The lesson's own teaching weeks, so that the list agrees with the check at saving.
    if (const std::optional<int> first = editor->firstWeekKey())
        p.insert(QStringLiteral("beg_nedeli"), *first);
    if (const std::optional<int> last = editor->lastWeekKey())
        p.insert(QStringLiteral("end_nedeli"), *last);
    const ProcResult r = ctx_.DM.callProcedure(QStringLiteral("USP_SvobodnyeAuditorii"), p);
    ADOQAuditoryList.openWith(r.columns, r.rows);
}

void TformSelectAuditory::cmdSelectClick() {
    if (!ADOQAuditoryList.isOpen() || ADOQAuditoryList.isEmpty() || ADOQAuditoryList.eof()) {
        ctx_.ShowErrorMessage(QStringLiteral("Ошибка! Выберите аудиторию."));
        return;
    }
    ctx_.PickedAuditoryID = ADOQAuditoryList.integer(QStringLiteral("id_auditorium"));
    ctx_.PickedAuditoryName = ADOQAuditoryList.text(QStringLiteral("number"));
    closeWith(mrOk);
}

}  // namespace tt
