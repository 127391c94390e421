/*
 * Lists the auditories of the building chosen in a combo and adds, edits or deletes them through a
 * modal dialog. The window fills the combo and a parallel list of building ids, and reopens the
 * list whenever the building changes. A delete is refused while scheduled lessons use the
 * auditory, and that is checked both before the question and again inside the transaction. The
 * dialog takes the building, and when editing the id, name and type, from the list's current row.
 * OK validates, checks that the folded name is unique within the building and writes in one
 * transaction, turning a missing building or a duplicate name from the database into a message.
 */
#include "frmAuditoryList.h"

#include "ReferenceEdits.h"
#include "server/Schema.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSqlQuery>

namespace tt {

namespace {

// Shared by the check before writing and the database's duplicate-name error, so both say the same
// thing.
const QString kAuditoryTaken = QStringLiteral("Аудитория с таким названием в текущем корпусе уже существует!");

}  // namespace

TformAuditoryList::TformAuditoryList(AppContext& ctx)
    : ListWindow(ctx, kNumber, QStringLiteral("ADOQAuditoryList"), QStringLiteral("ID")) {
    updateActions();
}

// The combo's index is a position in strBuildingIDs, and FillChoice fills both together. An index
// past the end, or no choice, gives 0, which openList treats as no building.
int TformAuditoryList::buildingId() const {
    return cbBuilding.chosen() && cbBuilding.index < strBuildingIDs.size() ? strBuildingIDs.at(cbBuilding.index).toInt() : 0;
}

void TformAuditoryList::FormShow() {
    // Buildings are reread on every show, then the list is reopened for whatever building the
    // combo now holds.
    LoadBuildings();
    cbBuildingClick();
}

void TformAuditoryList::LoadBuildings() {
    strBuildingIDs.clear();
    cbBuilding.clear();
    FillChoice(ctx.DM.ADOQTemp, QStringLiteral("SELECT ID, BuildingName FROM bBuilding ORDER BY BuildingName"), {},
               QStringLiteral("ID"), QStringLiteral("BuildingName"), cbBuilding, strBuildingIDs);
}

void TformAuditoryList::cbBuildingClick() { openList(); }

void TformAuditoryList::openList() {
    list().close();
    // With no building the list stays closed; the actions are still updated so they match a closed
    // list.
    if (buildingId() != 0) {
        list().setSql(QStringLiteral("SELECT * FROM bAuditoryList WHERE BuildingID = ? ORDER BY AuditoryName"), {buildingId()});
        list().open();
    }
    updateActions();
}

void TformAuditoryList::updateActions() { enableRowActions(ActionAddAuditory, ActionEditAuditory, ActionDeleteAuditory); }

void TformAuditoryList::ActionAddAuditoryExecute() {
    // An open list means a building is chosen, so the new auditory has a building to belong to.
    if (list().isOpen())
        ShowAuditoryEditor(TformAddEditAuditory::kAdd);
}

void TformAuditoryList::ActionEditAuditoryExecute() {
    if (hasCurrentRow())
        ShowAuditoryEditor(TformAddEditAuditory::kEdit);
}

void TformAuditoryList::ShowAuditoryEditor(int mode) {
    TformAddEditAuditory editor(ctx, *this);
    showRowEditor(editor, mode);
}

void TformAuditoryList::ActionDeleteAuditoryExecute() {
    if (!hasCurrentRow())
        return;
    const int id = list().integer(QStringLiteral("ID"));
    const QString name = list().text(QStringLiteral("AuditoryName"));
    TDM& dm = ctx.DM;
    // Run twice, before the question and inside the transaction, so it counts lessons at each
    // moment it is called.
    auto lessonsOf = [&dm, id] {
        return scalar(dm.connection(), QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE AuditoryID = ?"), {id}).toInt();
    };
    auto refuse = [this, &name](int lessons) {
        ctx.ShowInfoMessage(QStringLiteral("Нельзя удалить аудиторию %1: в ней стоят занятия расписания (%2). "
                                           "Сначала перенесите их в другую аудиторию.")
                                .arg(name)
                                .arg(lessons));
    };
    // Refusing before the question spares the user a confirmation that could not lead anywhere.
    if (const int lessons = lessonsOf(); lessons > 0) {
        refuse(lessons);
        return;
    }
    if (!ctx.ui.confirmYesNo(QStringLiteral("Вы действительно хотите удалить аудиторию - ") + name + QStringLiteral("?\r\n") +
                             QStringLiteral("Также удалятся нерабочие дни этой аудитории.")))
        return;
    dm.beginTransaction();
    try {
        // A lesson put there meanwhile keeps its auditory.
        if (const int lessons = lessonsOf(); lessons > 0) {
            dm.rollback();
            refuse(lessons);
            return;
        }
        // The auditory's days off are removed in the same transaction as the auditory, so either
        // both go or neither does.
        dm.execute(QStringLiteral("DELETE FROM SCHDayOffAuditories WHERE AuditoryID = ?"), {id});
        dm.execute(QStringLiteral("DELETE FROM Auditoriums WHERE id_auditorium = ?"), {id});
        dm.commit();
    } catch (...) {
        dm.rollback();
        throw;
    }
    // Rereads the list so the deleted row disappears.
    openList();
}

TformAddEditAuditory::TformAddEditAuditory(AppContext& ctx, TformAuditoryList& list) : ctx_(ctx), list_(list) {}

void TformAddEditAuditory::FormShow() {
    EditBuildingName = list_.cbBuilding.text();
    // The building is fixed when the dialog opens; changing the list's combo afterwards does not
    // move the auditory.
    building_ = list_.buildingId();
    LoadAuditoryTypes();
    if (Tag == kAdd) {
        Caption = QStringLiteral("Добавление: Аудитория");
        return;
    }
    Caption = QStringLiteral("Редактирование: Аудитория");
    id_ = list_.ADOQAuditoryList.integer(QStringLiteral("ID"));
    EditAuditoryName = list_.ADOQAuditoryList.text(QStringLiteral("AuditoryName"));
    // The stored type is matched by its id text. When it is not among the loaded types, the index
    // stays on the first type chosen by LoadAuditoryTypes.
    const int at = int(strAuditoryTypeIDs.indexOf(list_.ADOQAuditoryList.text(QStringLiteral("AuditoryTypeID"))));
    if (at >= 0)
        cbAuditoryType.index = at;
}

void TformAddEditAuditory::LoadAuditoryTypes() {
    strAuditoryTypeIDs.clear();
    cbAuditoryType.clear();
    // Borrows the shared temporary query and closes it afterwards, so other users of it find it
    // closed.
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM bAuditoryType ORDER BY ID"));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        strAuditoryTypeIDs << q.text(QStringLiteral("ID"));
        cbAuditoryType.items << q.text(QStringLiteral("AuditoryType"));
    }
    q.close();
    if (!cbAuditoryType.items.isEmpty())
        cbAuditoryType.index = 0;
}

// Names are compared after schema::nameFold, so two names that fold alike count as the same. id_
// stays 0 when adding, so excluding the row's own id only matters when editing.
bool TformAddEditAuditory::AuditoryNameIsUnique(const QString& name) {
    return scalar(ctx_.DM.connection(),
                  QStringLiteral("SELECT COUNT(*) AS Cnt FROM Auditoriums WHERE number_fold = ? AND id_korpus = ? AND id_auditorium <> ?"),
                  {schema::nameFold(name), building_, id_})
               .toInt() == 0;
}

void TformAddEditAuditory::cmdOKClick() {
    // The trimmed name is used for every check and is what gets stored.
    const QString name = EditAuditoryName.trimmed();
    if (name.isEmpty()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Аудитория."));
        return;
    }
    if (const QString tooLong = tooLongMessage(ctx_.DM, QStringLiteral("Auditoriums"), QStringLiteral("number"), QStringLiteral("Название аудитории"), name); !tooLong.isEmpty()) {
        ctx_.ShowInfoMessage(tooLong);
        return;
    }
    // An empty type list leaves no valid index, so nothing can be stored without a type.
    if (!cbAuditoryType.chosen() || cbAuditoryType.index >= strAuditoryTypeIDs.size()) {
        ctx_.ShowInfoMessage(QStringLiteral("Не выбран тип аудитории: в справочнике типов аудиторий нет ни одной записи."));
        return;
    }
    // This check runs before the transaction; a name taken in between is caught below as the
    // database's duplicate error.
    if (!AuditoryNameIsUnique(name)) {
        ctx_.ShowInfoMessage(kAuditoryTaken);
        return;
    }
    const int type = strAuditoryTypeIDs.at(cbAuditoryType.index).toInt();
    TDM& dm = ctx_.DM;
    try {
        dm.beginTransaction();
        if (Tag == kAdd) {
            dm.execute(QStringLiteral("INSERT INTO Auditoriums (id_korpus, number, number_fold, AuditoryTypeID, UpdateDate, "
                                      "UpdateUserID) VALUES (?, ?, ?, ?, ?, ?)"),
                       {building_, name, schema::nameFold(name), type, changeTimestamp(), ctx_.CurrentUserId});
        } else {
            QSqlQuery& q = dm.run(QStringLiteral("UPDATE Auditoriums SET number = ?, number_fold = ?, AuditoryTypeID = ?, "
                                                 "UpdateDate = ?, UpdateUserID = ? WHERE id_auditorium = ?"),
                                  {name, schema::nameFold(name), type, changeTimestamp(), ctx_.CurrentUserId, id_});
            // No changed row means the auditory was deleted after the dialog opened, so the empty
            // transaction is rolled back instead of committed.
            const int changed = q.numRowsAffected();
            q.finish();
            if (changed == 0) {
                dm.rollback();
                ctx_.ShowErrorMessage(QStringLiteral("Аудитория удалена другим пользователем. Ничего не записано."));
                return;
            }
        }
        dm.commit();
    } catch (const SqlError& e) {
        dm.rollback();
        // A missing-reference error on insert or update is read as the building having been
        // deleted meanwhile.
        if (isMissingReference(e, dm.engine())) {
            ctx_.ShowErrorMessage(QStringLiteral("Корпус удалён другим пользователем. Ничего не записано."));
            return;
        }
        // Any other SQL error is passed on after the rollback.
        if (!isDuplicateName(e, dm.engine()))
            throw;
        ctx_.ShowInfoMessage(kAuditoryTaken);
        return;
    }
    // The dialog closes with mrOk only after a commit; every refusal leaves it open.
    closeWith(mrOk);
}

}  // namespace tt
