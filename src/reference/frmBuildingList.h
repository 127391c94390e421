/*
 * Declares the building register window and the modal dialog that edits one building's name. The
 * register is a list window whose add, edit and delete actions carry Russian captions, and a
 * double click in its grid runs the edit action. ShowBuildingEditor takes a mode, and the dialog
 * names its two modes kAdd and kEdit. The dialog keeps references to the application context and
 * to the register it was opened from, and holds a private name-uniqueness check.
 */
#pragma once
// The register of buildings (child window 1) and the dialog of one building's name.

#include "ListWindow.h"
#include "shell/UserInteraction.h"

namespace tt {

class TformBuildingList : public ListWindow {
public:
    static constexpr int kNumber = 1;
    explicit TformBuildingList(AppContext& ctx);

    // Bound to the base class's list(), so it is the same query object under the name the form
    // uses.
    QueryObject& ADOQBuildingList = list();
    ActionState ActionAddBuilding{QStringLiteral("Новый корпус")};
    ActionState ActionEditBuilding{QStringLiteral("Редактировать корпус")};
    ActionState ActionDeleteBuilding{QStringLiteral("Удалить корпус")};

    void FormShow() override;
    void ActionAddBuildingExecute();
    void ActionEditBuildingExecute();
    void ActionDeleteBuildingExecute();
    void DBGridBuildingListDBTVDblClick() { ActionEditBuildingExecute(); }

protected:
    void openList() override;

private:
    void ShowBuildingEditor(int mode);
    QString auditoriesRefusal(int id);
    void updateActions();
};

class TformAddEditBuilding : public ModalDialog {
public:
    // kEdit is 0 and kAdd is 1, so a zero mode means editing.
    static constexpr int kAdd = 1;
    static constexpr int kEdit = 0;
    TformAddEditBuilding(AppContext& ctx, TformBuildingList& list);
    QString formName() const override { return QStringLiteral("TformAddEditBuilding"); }

    QString Caption;
    QString EditBuildingName;

    void FormShow();
    void cmdOKClick();
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    bool BuildingNameIsUnique(const QString& name);

    AppContext& ctx_;
    TformBuildingList& list_;
    int id_ = 0;
};

}  // namespace tt
