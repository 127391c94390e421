/*
 * Lists the buildings and adds, edits or deletes them through a modal dialog. A delete is refused
 * while any auditory row belongs to the building; the refusal reports how many auditories and
 * lessons it has, and it is checked both before the question and again inside the transaction. The
 * dialog's OK trims the name, checks its length and its folded uniqueness, and writes in one
 * transaction, where a vanished row or a duplicate-name error becomes a message.
 */
#include "frmBuildingList.h"

#include "ReferenceEdits.h"
#include "server/Schema.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSqlQuery>

namespace tt {

namespace {

// Shared by the check before writing and the database's duplicate-name error.
const QString kBuildingTaken = QStringLiteral("Корпус с таким названием уже существует!");

}  // namespace

TformBuildingList::TformBuildingList(AppContext& ctx)
    : ListWindow(ctx, kNumber, QStringLiteral("ADOQBuildingList"), QStringLiteral("ID")) {
    updateActions();
}

void TformBuildingList::FormShow() { openList(); }

void TformBuildingList::openList() {
    list().close();
    // All buildings are listed, so unlike the auditory list this one is always open after a show.
    list().setSql(QStringLiteral("SELECT * FROM bBuildingList ORDER BY BuildingName"));
    list().open();
    updateActions();
}

void TformBuildingList::updateActions() { enableRowActions(ActionAddBuilding, ActionEditBuilding, ActionDeleteBuilding); }

void TformBuildingList::ActionAddBuildingExecute() {
    if (list().isOpen())
        ShowBuildingEditor(TformAddEditBuilding::kAdd);
}

void TformBuildingList::ActionEditBuildingExecute() {
    if (hasCurrentRow())
        ShowBuildingEditor(TformAddEditBuilding::kEdit);
}

void TformBuildingList::ShowBuildingEditor(int mode) {
    TformAddEditBuilding editor(ctx, *this);
    showRowEditor(editor, mode);
}

// The refusal of deleting a building that has auditories, or empty when it has none.
QString TformBuildingList::auditoriesRefusal(int id) {
    TDM& dm = ctx.DM;
    // Only the auditory count decides the refusal; the lesson count is read just for the message.
    const int auditories = scalar(dm.connection(), QStringLiteral("SELECT COUNT(*) FROM rAuditory WHERE BuildingID = ?"), {id}).toInt();
    if (auditories == 0)
        return {};
    const int lessons = scalar(dm.connection(),
                               QStringLiteral("SELECT COUNT(*) FROM SCHSchedule s JOIN Auditoriums a ON a.id_auditorium = "
                                              "s.AuditoryID WHERE a.id_korpus = ?"),
                               {id})
                            .toInt();
    // With no auditories an empty string is returned, so both callers go on to delete.
    return QStringLiteral("Нельзя удалить текущий корпус, пока существует хоть одна запись аудитории этого корпуса.") +
           QStringLiteral("\r\nАудиторий в корпусе: %1, занятий в них: %2.").arg(auditories).arg(lessons);
}

void TformBuildingList::ActionDeleteBuildingExecute() {
    if (!hasCurrentRow())
        return;
    const int id = list().integer(QStringLiteral("ID"));
    const QString name = list().text(QStringLiteral("BuildingName"));
    // Refused before the question, as the auditory delete is: there is nothing to confirm.
    if (const QString refusal = auditoriesRefusal(id); !refusal.isEmpty()) {
        ctx.ShowInfoMessage(refusal);
        return;
    }
    if (!ctx.ui.confirmYesNo(QStringLiteral("Вы действительно хотите удалить корпус - ") + name + QStringLiteral("?")))
        return;
    TDM& dm = ctx.DM;
    dm.beginTransaction();
    try {
        // Asked again inside the transaction: an auditory another clerk added meanwhile counts too.
        if (const QString refusal = auditoriesRefusal(id); !refusal.isEmpty()) {
            dm.rollback();
            ctx.ShowInfoMessage(refusal);
            return;
        }
        // Only the building row is deleted; the check above has just found no auditories in it.
        dm.execute(QStringLiteral("DELETE FROM korpus WHERE id_korpus = ?"), {id});
        dm.commit();
    } catch (...) {
        // Any failure, including one from the refusal check, undoes the transaction and is passed
        // on.
        dm.rollback();
        throw;
    }
    openList();
}

TformAddEditBuilding::TformAddEditBuilding(AppContext& ctx, TformBuildingList& list) : ctx_(ctx), list_(list) {}

void TformAddEditBuilding::FormShow() {
    if (Tag == kAdd) {
        Caption = QStringLiteral("Добавление: Корпус");
        return;
    }
    Caption = QStringLiteral("Редактирование: Корпус");
    id_ = list_.ADOQBuildingList.integer(QStringLiteral("ID"));
    EditBuildingName = list_.ADOQBuildingList.text(QStringLiteral("BuildingName"));
}

bool TformAddEditBuilding::BuildingNameIsUnique(const QString& name) {
    // id_ is 0 when adding, so the building's own row is excluded only when editing. Names that
    // fold alike with schema::nameFold count as taken.
    return scalar(ctx_.DM.connection(), QStringLiteral("SELECT COUNT(*) AS Cnt FROM korpus WHERE name_fold = ? AND id_korpus <> ?"),
                  {schema::nameFold(name), id_})
               .toInt() == 0;
}

void TformAddEditBuilding::cmdOKClick() {
    // The trimmed name is used for every check and is what gets stored.
    const QString name = EditBuildingName.trimmed();
    if (name.isEmpty()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Корпус."));
        return;
    }
    if (const QString tooLong = tooLongMessage(ctx_.DM, QStringLiteral("korpus"), QStringLiteral("name_korpus"), QStringLiteral("Название корпуса"), name); !tooLong.isEmpty()) {
        ctx_.ShowInfoMessage(tooLong);
        return;
    }
    if (!BuildingNameIsUnique(name)) {
        ctx_.ShowInfoMessage(kBuildingTaken);
        return;
    }
    TDM& dm = ctx_.DM;
    // Shared by the insert and the update; the update appends id_ for its WHERE placeholder,
    // matching the order of its parameters.
    const QVariantList values{name, schema::nameFold(name), changeTimestamp(), ctx_.CurrentUserId};
    try {
        dm.beginTransaction();
        if (Tag == kAdd) {
            dm.execute(QStringLiteral("INSERT INTO korpus (name_korpus, name_fold, UpdateDate, UpdateUserID) VALUES (?, ?, ?, ?)"),
                       values);
        } else {
            QSqlQuery& q = dm.run(QStringLiteral("UPDATE korpus SET name_korpus = ?, name_fold = ?, UpdateDate = ?, UpdateUserID = ? "
                                                 "WHERE id_korpus = ?"),
                                  values + QVariantList{id_});
            // No changed row means another user deleted the building after the dialog opened.
            const int changed = q.numRowsAffected();
            q.finish();
            if (changed == 0) {
                dm.rollback();
                ctx_.ShowErrorMessage(QStringLiteral("Корпус удалён другим пользователем. Ничего не записано."));
                return;
            }
        }
        dm.commit();
    } catch (const SqlError& e) {
        dm.rollback();
        // Only a duplicate name becomes a message here; any other SQL error is passed on after the
        // rollback.
        if (!isDuplicateName(e, dm.engine()))
            throw;
        ctx_.ShowInfoMessage(kBuildingTaken);
        return;
    }
    // The dialog closes with mrOk only after a commit, leaving the caller to reread its list.
    closeWith(mrOk);
}

}  // namespace tt
