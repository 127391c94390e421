/*
 * Declares the auditory list window, numbered 2, which keeps the chosen building as a combo with a
 * parallel list of ids and exposes its list query under the name ADOQAuditoryList. It also
 * declares the dialog of one auditory, which reads that window's chosen building and current row.
 */
#pragma once
// The auditories of one building (child window 2) and the dialog of one auditory.

#include "ListWindow.h"
#include "shell/UserInteraction.h"

namespace tt {

class TformAuditoryList : public ListWindow {
public:
    static constexpr int kNumber = 2;
    explicit TformAuditoryList(AppContext& ctx);

    Choice cbBuilding;
    QStringList strBuildingIDs;
    // Bound to the query owned by the ListWindow base, which is built before this member, so it
    // refers to the same object as list().
    QueryObject& ADOQAuditoryList = list();
    ActionState ActionAddAuditory{QStringLiteral("Добавить аудиторию")};
    ActionState ActionEditAuditory{QStringLiteral("Редактировать аудиторию")};
    ActionState ActionDeleteAuditory{QStringLiteral("Удалить аудиторию")};

    void FormShow() override;
    void cbBuildingClick();
    void ActionAddAuditoryExecute();
    void ActionEditAuditoryExecute();
    void ActionDeleteAuditoryExecute();
    void DBGridAuditoryListDBTVDblClick() { ActionEditAuditoryExecute(); }

    // The chosen building's id (0 when none).
    int buildingId() const;

protected:
    void openList() override;

private:
    void LoadBuildings();
    void ShowAuditoryEditor(int mode);
    void updateActions();
};

class TformAddEditAuditory : public ModalDialog {
public:
    // The dialog compares Tag with kAdd only; any other value opens it for editing the current
    // row.
    static constexpr int kAdd = 1;
    static constexpr int kEdit = 0;
    TformAddEditAuditory(AppContext& ctx, TformAuditoryList& list);
    QString formName() const override { return QStringLiteral("TformAddEditAuditory"); }

    QString Caption;
    QString EditAuditoryName;
    QString EditBuildingName;  // read-only: the list's building
    Choice cbAuditoryType;
    QStringList strAuditoryTypeIDs;

    void FormShow();
    void cmdOKClick();
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    void LoadAuditoryTypes();
    bool AuditoryNameIsUnique(const QString& name);

    AppContext& ctx_;
    TformAuditoryList& list_;
    int id_ = 0;
    int building_ = 0;
};

}  // namespace tt
