/*
 * Shows the subject list with its short names, a name filter, a step-by-step search and the
 * short-name editor. openList reads a view ordered by name and applies the filter again. The
 * filter dialog writes the text into the list window's fltSubjectName; ApplyFilter turns it into a
 * row predicate. The search scans the rows the list shows, collects matching IDs and moves focus
 * through them one per click. The editor checks the short name's length and uniqueness, then
 * updates or inserts it in one transaction.
 */
#include "frmSubject.h"

#include "ReferenceEdits.h"
#include "server/Schema.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSqlQuery>

namespace tt {

namespace {

// Used both when the uniqueness query finds a clash and when the database rejects the write as a
// duplicate.
const QString kShortNameTaken = QStringLiteral("Такое краткое название дисциплины уже существует!");

}  // namespace

TformSubject::TformSubject(AppContext& ctx) : ListWindow(ctx, kNumber, QStringLiteral("ADOQSubject"), QStringLiteral("id_discipline")) {
    // Sets the actions' enabled state before any list has been read.
    updateActions();
}

void TformSubject::FormShow() { openList(); }

void TformSubject::openList() {
    list().close();
    list().setSql(QStringLiteral("SELECT * FROM SCHSubjectList ORDER BY p34"));
    list().open();
    // A filter stays applied when the list is read again.
    ApplyFilter();
}

void TformSubject::updateActions() {
    ActionEditSubject.enabled = hasCurrentRow();
    ActionSearch.enabled = hasCurrentRow();
    ActionFilter.enabled = list().isOpen();
}

void TformSubject::ApplyFilter() {
    if (!list().isOpen()) {
        updateActions();
        return;
    }
    // Any old predicate is turned off before fltFiltered is worked out again from the trimmed
    // text.
    list().setFiltered(false);
    CheckFiltered();
    if (fltFiltered) {
        // On the rows already read, ignoring letter case (Cyrillic included); nothing is sent.
        const QString wanted = fltSubjectName;
        // The column index is looked up once and captured by value with the text, so the predicate
        // holds no reference to the window.
        const int column = list().columnIndex(QStringLiteral("p34"));
        // Example: "мат" keeps "Математика" and "Высшая МАТЕМАТИКА", because contains ignores case
        // here.
        list().setFilter([wanted, column](const QueryObject& q, int row) {
            return q.rawValue(row, column).toString().contains(wanted, Qt::CaseInsensitive);
        });
        list().setFiltered(true);
    } else {
        list().setFilter({});
    }
    updateActions();
}

void TformSubject::ActionEditSubjectExecute() {
    if (!hasCurrentRow())
        return;
    // The key is taken before the dialog because openList reads the rows again; focusKey then
    // returns to the edited subject.
    const std::optional<QVariant> key = currentKey();
    TformAddEditSubjectOfSpeciality editor(ctx, *this);
    editor.Tag = 0;
    if (ctx.ui.showModal(editor) != mrOk)
        return;
    openList();
    if (key)
        focusKey(*key);
}

void TformSubject::ActionSearchExecute() {
    if (!hasCurrentRow())
        return;
    TformSearchSubject search(ctx, *this);
    ctx.ui.showModal(search);
}

void TformSubject::ActionFilterExecute() {
    if (!list().isOpen())
        return;
    TformFilterSubject filter(*this);
    // Filter and Clear both close with OK, so either one leads to ApplyFilter.
    if (ctx.ui.showModal(filter) == mrOk)
        ApplyFilter();
}

void TformFilterSubject::FormShow() {
    // An empty saved filter leaves the field as it is.
    if (!list_.fltSubjectName.isEmpty())
        EditSubjectName = list_.fltSubjectName;
}

void TformFilterSubject::cmdFilterClick() {
    // Stored trimmed; CheckFiltered trims again when it decides whether the filter applies.
    list_.fltSubjectName = EditSubjectName.trimmed();
    closeWith(mrOk);
}

void TformFilterSubject::cmdClearClick() {
    EditSubjectName.clear();
    // Emptying the shared text makes the following ApplyFilter remove the filter.
    list_.fltSubjectName.clear();
    closeWith(mrOk);
}

void TformSearchSubject::cmdFindNextClick() {
    if (EditSubjectName.trimmed().isEmpty()) {
        ctx_.ShowInfoMessage(QStringLiteral("Введите строку поиска!"));
        return;
    }
    // With unchanged text, a click moves to the next match and does not scan again.
    if (!changedSearchString) {
        GotoNextFound();
        return;
    }
    cnt = 0;
    IDs.clear();
    curpos = 0;
    // The rows that pass the list's filter, in the list's order; letter case does not matter.
    const QueryObject& q = list_.ADOQSubject;
    for (int row = 0; row < q.recordCount(); ++row) {
        // The match uses the text as typed; only the emptiness check above trims it.
        if (q.value(row, QStringLiteral("p34")).toString().contains(EditSubjectName, Qt::CaseInsensitive)) {
            IDs << q.value(row, QStringLiteral("id_discipline")).toInt();
            ++cnt;
        }
    }
    if (cnt > 0) {
        // Cleared so that the next click steps on instead of scanning again.
        changedSearchString = false;
        GotoNextFound();
    } else {
        ctx_.ShowInfoMessage(QStringLiteral("Нет ни одной записи, удовлетворяющей заданным условиям!"));
    }
}

void TformSearchSubject::GotoNextFound() {
    // Post-increment gives the position to show now. Example with cnt 2: clicks show positions 0
    // and 1, then position 2 gives the message and sets the flag, so the next click scans again
    // from the first match.
    const int at = curpos++;
    if (at >= cnt) {
        ctx_.ShowInfoMessage(QStringLiteral("Больше нет записей, удовлетворяющих заданному условию!"));
        changedSearchString = true;
        return;
    }
    list_.focusKey(IDs.at(at));
}

void TformAddEditSubjectOfSpeciality::FormShow() {
    Caption = QStringLiteral("Редактирование: Дисциплина");
    // Reads the list's current row; the edit action only opens the dialog when a current row
    // exists.
    id_ = list_.ADOQSubject.integer(QStringLiteral("id_discipline"));
    EditSubjectName = list_.ADOQSubject.text(QStringLiteral("p34"));
    EditSubjectShortName = list_.ADOQSubject.text(QStringLiteral("SubjectShortName"));
}

// Compares folded names and skips this subject's own row, so keeping its existing short name is
// not a clash.
bool TformAddEditSubjectOfSpeciality::ShortNameIsUnique(const QString& shortName) {
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT id_discipline FROM SCHSubjectShortName WHERE short_fold = ? AND id_discipline <> ?"),
                               {schema::nameFold(shortName), id_});
    const bool taken = q.next();
    q.finish();
    return !taken;
}

void TformAddEditSubjectOfSpeciality::cmdOKClick() {
    const QString shortName = EditSubjectShortName.trimmed();
    // An empty result from tooLongMessage means the name fits the column.
    if (const QString tooLong = tooLongMessage(ctx_.DM, QStringLiteral("SCHSubjectShortName"), QStringLiteral("SubjectShortName"),
                                                  QStringLiteral("Краткое название"), shortName);
        !tooLong.isEmpty()) {
        ctx_.ShowInfoMessage(tooLong);
        return;
    }
    // An empty short name skips the uniqueness check.
    if (!shortName.isEmpty() && !ShortNameIsUnique(shortName)) {
        ctx_.ShowInfoMessage(kShortNameTaken);
        return;
    }
    // An emptied short name keeps its row, empty, so that who removed it stays on record.
    const QVariant fold = shortName.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(schema::nameFold(shortName));
    TDM& dm = ctx_.DM;
    try {
        dm.beginTransaction();
        QSqlQuery& q = dm.run(QStringLiteral("UPDATE SCHSubjectShortName SET SubjectShortName = ?, short_fold = ?, UpdateDate = ?, "
                                             "UpdateUserID = ? WHERE id_discipline = ?"),
                              {shortName, fold, changeTimestamp(), ctx_.CurrentUserId, id_});
        // Read before finish releases the query.
        const int changed = q.numRowsAffected();
        q.finish();
        // No row updated means the subject has none yet. An empty name then writes nothing.
        if (changed == 0 && !shortName.isEmpty())
            dm.execute(QStringLiteral("INSERT INTO SCHSubjectShortName (id_discipline, SubjectShortName, short_fold, UpdateDate, "
                                      "UpdateUserID) VALUES (?, ?, ?, ?, ?)"),
                       {id_, shortName, fold, changeTimestamp(), ctx_.CurrentUserId});
        dm.commit();
    } catch (const SqlError& e) {
        dm.rollback();
        if (!isDuplicateName(e, dm.engine()))
            throw;
        ctx_.ShowInfoMessage(kShortNameTaken);
        return;
    }
    closeWith(mrOk);
}

}  // namespace tt
