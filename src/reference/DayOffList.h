#pragma once
// What the three lists of non-working slots share (teachers, groups, auditories): the year and
// semester drop-downs, the list read from the server with a readable summary of every row's
// slots, and the editor of the focused row's slot grid.

#include "DayOffStore.h"
#include "ListWindow.h"
#include "server/Procedures.h"
#include "shell/UserInteraction.h"

#include <QString>
#include <memory>

namespace tt {

class TformAddEditDayOff;

class DayOffListWindow : public ListWindow, public YearSemesterChoice {
public:
    // keyField and nameField: the list's columns of the row's id and of the name the editor shows.
    DayOffListWindow(AppContext& ctx, int number, DayOffKind kind, const QString& listName, const QString& keyField,
                     QString nameField);
    ~DayOffListWindow() override;

    ActionState ActionEdit{QStringLiteral("Редактировать")};

    void cbAcademicYearClick();
    void cbSemestrClick();
    // The slot grid of the focused row; after its OK the list is read again on the same row.
    // Nothing happens when no row is focused.
    void ActionEditExecute();
    // Reads the list when every filter has a choice; otherwise the list stays closed.
    void OpenDayOffList();

    // What the editor reads while it runs.
    DayOffKind kind() const { return kind_; }
    int ownerId() const { return hasCurrentRow() ? list().integer(keyField()) : 0; }
    QString ownerName() const { return hasCurrentRow() ? list().text(nameField_).trimmed() : QString(); }

    // The editor that the window shows; tests and the widgets look at it while it is open.
    TformAddEditDayOff* openEditor() const { return openEditor_; }

protected:
    void openList() override { OpenDayOffList(); }
    // Whether the window's own filters (faculty, speciality, building) have a choice.
    virtual bool ownFiltersChosen() const = 0;
    // The list for the chosen filters, from the window's server procedure.
    virtual ProcResult readList() = 0;
    virtual std::unique_ptr<TformAddEditDayOff> makeEditor() = 0;

private:
    DayOffKind kind_;
    QString nameField_;
    TformAddEditDayOff* openEditor_ = nullptr;
};

// The slot grid of one teacher (group, auditory) for the list's year and semester: 66 check
// marks, cleared, toggled by day, and written in one transaction. It reads the year, the
// semester and the row from the list window while it runs.
class TformAddEditDayOff : public ModalDialog {
public:
    TformAddEditDayOff(AppContext& ctx, DayOffListWindow& list, QString caption);

    const QString& caption() const { return caption_; }

    SlotMarks DBGridDayOffTV;
    QString GroupBox1;  // the caption of the frame around the grid: the row's name

    void FormShow();
    void cmdOKClick();
    void cmdCancelClick() { closeWith(mrCancel); }
    void cmdClearClick() { DBGridDayOffTV.clear(); }
    // A click on the header of day 1..6.
    void DBGridDayOffDayHeaderClick(int day) { ToggleDayColumn(day); }
    void ToggleDayColumn(int day) { DBGridDayOffTV.toggleDay(day); }

    // Whether the marks differ from the stored ones: closing then asks before they are lost.
    bool hasUnsavedChanges() const { return DBGridDayOffTV != loaded_; }

private:
    void LoadDayOffSlots();

    AppContext& ctx_;
    DayOffListWindow& list_;
    QString caption_;
    int ownerId_ = 0;
    SlotMarks loaded_;
};

class TformAddEditDayOffEmployee : public TformAddEditDayOff {
public:
    TformAddEditDayOffEmployee(AppContext& ctx, DayOffListWindow& list)
        : TformAddEditDayOff(ctx, list, QStringLiteral("Редактирование: Выходные дни преподавателя")) {}
    QString formName() const override { return QStringLiteral("TformAddEditDayOffEmployee"); }
};

class TformAddEditDayOffGroup : public TformAddEditDayOff {
public:
    TformAddEditDayOffGroup(AppContext& ctx, DayOffListWindow& list)
        : TformAddEditDayOff(ctx, list, QStringLiteral("Редактирование: Выходные дни группы")) {}
    QString formName() const override { return QStringLiteral("TformAddEditDayOffGroup"); }
};

class TformAddEditDayOffAuditory : public TformAddEditDayOff {
public:
    TformAddEditDayOffAuditory(AppContext& ctx, DayOffListWindow& list)
        : TformAddEditDayOff(ctx, list, QStringLiteral("Редактирование: Нерабочие дни аудиторий")) {}
    QString formName() const override { return QStringLiteral("TformAddEditDayOffAuditory"); }
};

}  // namespace tt
