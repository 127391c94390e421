/*
 * The list window shared by the three non-working-slot lists, and its slot-grid editor.
 * OpenDayOffList reads rows through the subclass's readList once every filter has a choice, and
 * ActionEditExecute shows the subclass's editor modally and reads the list again after OK. The
 * editor takes its owner from the list's focused row in FormShow and keeps the stored marks to
 * tell new ones apart. It warns about lessons on newly declared slots before it saves.
 */
#include "DayOffList.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

namespace tt {

DayOffListWindow::DayOffListWindow(AppContext& ctx, int number, DayOffKind kind, const QString& listName,
                                   const QString& keyField, QString nameField)
    : ListWindow(ctx, number, listName, keyField), kind_(kind), nameField_(std::move(nameField)) {
    ActionEdit.enabled = false;
}

DayOffListWindow::~DayOffListWindow() = default;

void DayOffListWindow::OpenDayOffList() {
    // The list is closed first, so a filter without a choice leaves an empty list rather than the
    // previous rows.
    list().close();
    // Shown disabled while there is no row to edit.
    ActionEdit.enabled = false;
    if (!ownFiltersChosen() || !YearSemesterChoice::chosen())
        return;
    const ProcResult rows = readList();
    list().openWith(rows.columns, rows.rows);
    ActionEdit.enabled = rowCount() > 0;
}

void DayOffListWindow::cbAcademicYearClick() {
    OpenDayOffList();
    rememberYear(ctx);
}

void DayOffListWindow::cbSemestrClick() {
    OpenDayOffList();
    rememberSemestr(ctx);
}

void DayOffListWindow::ActionEditExecute() {
    // The key is taken before the editor opens, so the focus can return to that row after the list
    // is read again.
    const std::optional<QVariant> key = currentKey();
    if (!key)
        return;
    std::unique_ptr<TformAddEditDayOff> editor = makeEditor();
    openEditor_ = editor.get();
    int result = mrCancel;
    // If showModal throws, the editor is destroyed on the way out, so openEditor_ is cleared
    // before the rethrow.
    try {
        result = ctx.ui.showModal(*editor);
    } catch (...) {
        openEditor_ = nullptr;
        throw;
    }
    openEditor_ = nullptr;
    if (result != mrOk)
        return;
    OpenDayOffList();
    focusKey(*key);
}

TformAddEditDayOff::TformAddEditDayOff(AppContext& ctx, DayOffListWindow& list, QString caption)
    : ctx_(ctx), list_(list), caption_(std::move(caption)) {}

void TformAddEditDayOff::FormShow() {
    GroupBox1 = list_.ownerName();
    // The owner is taken once here, so OK saves for this row even if the list is read again while
    // the editor is open.
    ownerId_ = list_.ownerId();
    LoadDayOffSlots();
}

void TformAddEditDayOff::LoadDayOffSlots() {
    DBGridDayOffTV = loadDayOffSlots(ctx_.DM, list_.kind(), list_.yearId(), list_.semesterFlag(), ownerId_);
    loaded_ = DBGridDayOffTV;
}

void TformAddEditDayOff::cmdOKClick() {
    // The row the editor was opened on, even if the list was read again meanwhile.
    const int owner = ownerId_ != 0 ? ownerId_ : list_.ownerId();
    // Slots declared now where lessons already stand: the clerk sees them before deciding.
    SlotMarks declared;
    // Only marks set now and not stored are checked, so a slot stored already is not asked about
    // again.
    for (int day = 1; day <= codes::kWeekDays; ++day)
        for (int pair = 1; pair <= codes::kPairs; ++pair)
            declared.set(day, pair, DBGridDayOffTV.marked(day, pair) && !loaded_.marked(day, pair));
    const QStringList lessons = lessonsAtSlots(ctx_.DM, list_.kind(), list_.yearId(), list_.semesterFlag(), owner, declared);
    if (!lessons.isEmpty()) {
        // At most 15 lessons are listed: with 20, the text shows 15 lines and then "… и ещё 5".
        constexpr int kListed = 15;
        QString text = QStringLiteral("В объявляемые нерабочие дни уже стоят занятия (%1):\r\n").arg(lessons.size()) +
                       lessons.mid(0, kListed).join(QStringLiteral("\r\n"));
        if (lessons.size() > kListed)
            text += QStringLiteral("\r\n… и ещё %1").arg(lessons.size() - kListed);
        text += QStringLiteral("\r\n\r\nСохранить нерабочие дни всё равно? Занятия останутся на своих местах.");
        // On No nothing is saved and the editor stays open.
        if (!ctx_.ui.confirmYesNo(text))
            return;
    }
    try {
        switch (saveDayOffSlots(ctx_.DM, list_.kind(), list_.yearId(), list_.semesterFlag(), owner, DBGridDayOffTV)) {
        case DayOffSaveResult::Saved:
            closeWith(mrOk);
            return;
        // Here, and on an SqlError, the editor stays open with its marks unchanged.
        case DayOffSaveResult::OwnerGone:
            ctx_.ShowErrorMessage(dayOffTable(list_.kind()).ownerGone);
            return;
        }
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("Ошибка при попытке записи данных:\r\n<<") + e.message() + QStringLiteral(">>"));
    }
}

}  // namespace tt
