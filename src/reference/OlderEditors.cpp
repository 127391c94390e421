/*
 * Sets up the older reference editors. Each constructor fills an EditableDataSet with captions,
 * required columns, sort order and hooks (beforePost, explainFailure, usedBy, deleteAlongWith,
 * deleteQuestion) that the data set calls when it posts or deletes a row. TForm1 loads buildings,
 * specifics, faculties and departments, fills the building chooser from the buildings set and
 * lists only the chosen building's auditories. Its child dialogs edit those same sets, after which
 * TForm1 refreshes them and rebuilds the chooser and look-up columns. TForm11 inserts a teacher
 * and the teacher's department row in one transaction and filters its list in memory by the search
 * kept in the application context.
 */
#include "OlderEditors.h"

#include "ReferenceEdits.h"
#include "server/Schema.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QSqlField>
#include <QSqlQuery>

namespace tt {

namespace {

// Runs a one-value count query with one bound key; the result goes through toInt, so a null or
// non-numeric result counts as 0.
int countOf(TDM& dm, const QString& sql, const QVariant& key) { return scalar(dm.connection(), sql, {key}).toInt(); }

// "… нельзя удалить: " and what uses the row, or empty when nothing does.
QString refusal(const QString& what, const QStringList& uses) {
    // Example: what "Корпус A" with uses {"в нём есть аудитории (3)", "…(2)"} gives "Корпус A
    // нельзя удалить: в нём есть аудитории (3), …(2)." with the uses joined by ", " and a final
    // period.
    return uses.isEmpty() ? QString() : what + QStringLiteral(" нельзя удалить: ") + uses.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Keeps the case-folded name under the unique index in step with the name.
void setFold(QSqlRecord& row, const QString& nameColumn, const QString& foldColumn) {
    const int name = row.indexOf(nameColumn);
    const int fold = row.indexOf(foldColumn);
    // Does nothing unless the record has both columns and the name is part of the write
    // (isGenerated), so an update that leaves the name out leaves the fold alone too.
    if (name < 0 || fold < 0 || !row.isGenerated(name))
        return;
    // Names are kept trimmed.
    row.setValue(name, row.value(name).toString().trimmed());
    // The fold is taken from the already trimmed name, so "  A" and "A" fold alike and the unique
    // index compares what is actually stored.
    row.setValue(fold, schema::nameFold(row.value(name).toString()));
    // Without this flag the fold column would be left out of the generated INSERT or UPDATE even
    // though its value changed.
    row.setGenerated(fold, true);
}

// Turns only a unique-index refusal into the given text; every other failure gets an empty string.
QString duplicateOr(const SqlError& e, Engine engine, const QString& message) {
    return isDuplicateName(e, engine) ? message : QString();
}

}  // namespace

// Copies key/text pairs in the data set's row order at call time; the list does not follow later
// edits, which is why refreshLookups is run again after a child dialog changes the source set.
LookupColumn lookupOf(const EditableDataSet& rows, const QString& key, const QString& text) {
    LookupColumn lookup;
    for (int row = 0; row < rows.rowCount(); ++row)
        lookup.items.append({rows.value(row, key), rows.value(row, text).toString()});
    return lookup;
}

// ---------------------------------------------------------------------------
// Auditories, buildings, specifics, departments
// ---------------------------------------------------------------------------

TForm1::TForm1(AppContext& ctx)
    : ADOQ_Auditorium(ctx, QStringLiteral("ADOQ_Auditorium"), QStringLiteral("Auditoriums"), QStringLiteral("id_auditorium")),
      ADOQ_korpus(ctx, QStringLiteral("ADOQ_korpus"), QStringLiteral("korpus"), QStringLiteral("id_korpus")),
      ADOQ_specifics(ctx, QStringLiteral("ADOQ_specifics"), QStringLiteral("Specifics"), QStringLiteral("id_specifics")),
      ADOQ_facult(ctx, QStringLiteral("ADOQ_facult"), QStringLiteral("faculty"), QStringLiteral("id_faculty")),
      ADOQ_kafedra(ctx, QStringLiteral("ADOQ_kafedra"), QStringLiteral("kafedra"), QStringLiteral("id_kafedra")),
      ctx_(ctx) {
    // The hooks below capture this reference to DM to run their counting queries when a row is
    // about to be deleted.
    TDM& dm = ctx.DM;
    ADOQ_Auditorium.captions = {{QStringLiteral("number"), QStringLiteral("Аудитория")},
                                {QStringLiteral("contain"), QStringLiteral("Вместимость")},
                                {QStringLiteral("square"), QStringLiteral("Площадь")},
                                {QStringLiteral("specific"), QStringLiteral("Специфика")},
                                {QStringLiteral("id_faculty"), QStringLiteral("Факультет")},
                                {QStringLiteral("id_kafedra"), QStringLiteral("Кафедра")},
                                {QStringLiteral("note"), QStringLiteral("Информация")}};
    ADOQ_Auditorium.requiredColumns = {QStringLiteral("number")};
    ADOQ_Auditorium.setOrder({QStringLiteral("number")});
    // Routes posting through the member so every written auditory gets the chosen building's id
    // and a fresh name fold.
    ADOQ_Auditorium.beforePost = [this](QSqlRecord& row, bool isNew) { ADOQ_AuditoriumBeforePost(row, isNew); };
    // A unique-index refusal is shown as "an auditory with this name already exists in the current
    // building"; other failures get no text.
    ADOQ_Auditorium.explainFailure = [&dm](const SqlError& e) {
        return duplicateOr(e, dm.engine(), QStringLiteral("Аудитория с таким названием в текущем корпусе уже существует!"));
    };
    // Counts schedule lessons held in the room; any count above zero blocks the delete, e.g. 4
    // lessons gives "Аудиторию 101 нельзя удалить: в ней стоят занятия расписания (4)."
    ADOQ_Auditorium.usedBy = [&dm](const QSqlRecord& row) {
        const int lessons = countOf(dm, QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE AuditoryID = ?"), row.value(QStringLiteral("id_auditorium")));
        return refusal(QStringLiteral("Аудиторию ") + row.value(QStringLiteral("number")).toString(),
                       lessons > 0 ? QStringList{QStringLiteral("в ней стоят занятия расписания (%1)").arg(lessons)} : QStringList{});
    };
    // Unlike lessons, the auditory's day-off rows do not block the delete; they are removed with
    // it, which the delete question warns about.
    ADOQ_Auditorium.deleteAlongWith = {QStringLiteral("DELETE FROM SCHDayOffAuditories WHERE AuditoryID = ?")};
    ADOQ_Auditorium.deleteQuestion = [](const QSqlRecord& row) {
        return QStringLiteral("Удалить аудиторию %1?\r\nВместе с ней удалятся её нерабочие дни.").arg(row.value(QStringLiteral("number")).toString());
    };

    ADOQ_korpus.captions = {{QStringLiteral("name_korpus"), QStringLiteral("Название")},
                            {QStringLiteral("adress"), QStringLiteral("Адресс (расположение данного корпуса)")}};
    ADOQ_korpus.requiredColumns = {QStringLiteral("name_korpus")};
    // Buildings are kept in id order, and LoadBuildings walks the rows in that order, so the
    // chooser lists them the same way.
    ADOQ_korpus.setOrder({QStringLiteral("id_korpus")});
    // The building name and its fold are kept in step on every post; whether the row is new does
    // not matter here.
    ADOQ_korpus.beforePost = [](QSqlRecord& row, bool) { setFold(row, QStringLiteral("name_korpus"), QStringLiteral("name_fold")); };
    ADOQ_korpus.explainFailure = [&dm](const SqlError& e) {
        return duplicateOr(e, dm.engine(), QStringLiteral("Корпус с таким названием уже существует!"));
    };
    // A building that still has auditories cannot be deleted; the message carries their count.
    ADOQ_korpus.usedBy = [&dm](const QSqlRecord& row) {
        const int rooms = countOf(dm, QStringLiteral("SELECT COUNT(*) FROM Auditoriums WHERE id_korpus = ?"), row.value(QStringLiteral("id_korpus")));
        return refusal(QStringLiteral("Корпус ") + row.value(QStringLiteral("name_korpus")).toString(),
                       rooms > 0 ? QStringList{QStringLiteral("в нём есть аудитории (%1)").arg(rooms)} : QStringList{});
    };
    ADOQ_korpus.deleteQuestion = [](const QSqlRecord& row) {
        return QStringLiteral("Удалить корпус %1?").arg(row.value(QStringLiteral("name_korpus")).toString());
    };

    ADOQ_specifics.captions = {{QStringLiteral("specifics"), QStringLiteral("Наименование")},
                               {QStringLiteral("short_specifics"), QStringLiteral("Краткое название")}};
    ADOQ_specifics.requiredColumns = {QStringLiteral("specifics")};
    ADOQ_specifics.setOrder({QStringLiteral("id_specifics")});
    // A specific is referenced by Auditoriums.specific, so one still held by any auditory cannot
    // be deleted.
    ADOQ_specifics.usedBy = [&dm](const QSqlRecord& row) {
        const int rooms = countOf(dm, QStringLiteral("SELECT COUNT(*) FROM Auditoriums WHERE specific = ?"), row.value(QStringLiteral("id_specifics")));
        return refusal(QStringLiteral("Специфику ") + row.value(QStringLiteral("specifics")).toString(),
                       rooms > 0 ? QStringList{QStringLiteral("её имеют аудитории (%1)").arg(rooms)} : QStringList{});
    };
    ADOQ_specifics.deleteQuestion = [](const QSqlRecord& row) {
        return QStringLiteral("Удалить специфику %1?").arg(row.value(QStringLiteral("specifics")).toString());
    };

    // Faculties get only a sort order: in this form the set is opened and read as a look-up
    // source.
    ADOQ_facult.setOrder({QStringLiteral("p23-1")});

    ADOQ_kafedra.captions = {{QStringLiteral("sn_f1"), QStringLiteral("Краткое название")},
                             {QStringLiteral("f1"), QStringLiteral("Полное название кафедры")},
                             {QStringLiteral("id_faculty"), QStringLiteral("Факультет")}};
    ADOQ_kafedra.requiredColumns = {QStringLiteral("f1")};
    ADOQ_kafedra.setOrder({QStringLiteral("f1")});
    // Checks five tables that reference the department and adds a clause for each non-zero count,
    // e.g. 2 teachers and 1 room give "… в ней работают преподаватели (2), за ней закреплены
    // аудитории (1)."
    ADOQ_kafedra.usedBy = [&dm](const QSqlRecord& row) {
        const QVariant id = row.value(QStringLiteral("id_kafedra"));
        QStringList uses;
        struct Use {
            const char* sql;
            const char* what;
        };
        for (const Use& u : {Use{"SELECT COUNT(*) FROM teacher_job WHERE id_kafedra = ?", "в ней работают преподаватели (%1)"},
                             Use{"SELECT COUNT(*) FROM SCHSchedule WHERE KafedraID = ?", "её ведут занятия расписания (%1)"},
                             Use{"SELECT COUNT(*) FROM educ_sh WHERE id_kafedra = ?", "она есть в учебных планах (%1)"},
                             Use{"SELECT COUNT(*) FROM SCHSpecialitySubject WHERE id_kafedra = ?", "её называют дисциплины специальностей (%1)"},
                             Use{"SELECT COUNT(*) FROM Auditoriums WHERE id_kafedra = ?", "за ней закреплены аудитории (%1)"}}) {
            // The SQL is plain ASCII and read as Latin-1, while the messages hold Cyrillic and are
            // read as UTF-8.
            const int n = countOf(dm, QString::fromLatin1(u.sql), id);
            if (n > 0)
                uses << QString::fromUtf8(u.what).arg(n);
        }
        return refusal(QStringLiteral("Кафедру ") + row.value(QStringLiteral("f1")).toString(), uses);
    };
    ADOQ_kafedra.deleteQuestion = [](const QSqlRecord& row) {
        return QStringLiteral("Удалить кафедру %1?").arg(row.value(QStringLiteral("f1")).toString());
    };
}

// 0 stands for "no building": it is returned when the chooser has no choice, when its index is
// past the id list, or when the id text is not a number.
int TForm1::buildingId() const {
    return DBLookupComboBox1.chosen() && DBLookupComboBox1.index < strBuildingIDs.size()
               ? strBuildingIDs.at(DBLookupComboBox1.index).toInt()
               : 0;
}

// The source sets are opened before refreshLookups and LoadBuildings because both read their rows;
// the auditory set itself is not opened here.
void TForm1::FormCreate() {
    ADOQ_korpus.open();
    ADOQ_specifics.open();
    ADOQ_facult.open();
    ADOQ_kafedra.open();
    refreshLookups();
    // No building is chosen at first, so no auditories are listed until the clerk picks one.
    LoadBuildings();
}

void TForm1::LoadBuildings() {
    // Taken before the lists are cleared, since buildingId reads strBuildingIDs and would give 0
    // afterwards.
    const int chosen = buildingId();
    DBLookupComboBox1.clear();
    strBuildingIDs.clear();
    for (int row = 0; row < ADOQ_korpus.rowCount(); ++row) {
        strBuildingIDs << ADOQ_korpus.value(row, QStringLiteral("id_korpus")).toString();
        // strBuildingIDs and the chooser's items are filled in step, so an item's index is the
        // index of its building id.
        DBLookupComboBox1.items << ADOQ_korpus.value(row, QStringLiteral("name_korpus")).toString();
    }
    // The building chosen before stays chosen while it is there.
    DBLookupComboBox1.index = chosen != 0 ? int(strBuildingIDs.indexOf(QString::number(chosen))) : -1;
}

void TForm1::refreshLookups() {
    // Rebuilds every look-up of both grids from the current rows of the source sets; the faculty
    // list is built twice, once for each grid.
    ADOQ_Auditorium.lookups = {{QStringLiteral("specific"), lookupOf(ADOQ_specifics, QStringLiteral("id_specifics"), QStringLiteral("specifics"))},
                               {QStringLiteral("id_faculty"), lookupOf(ADOQ_facult, QStringLiteral("id_faculty"), QStringLiteral("p23-1"))},
                               {QStringLiteral("id_kafedra"), lookupOf(ADOQ_kafedra, QStringLiteral("id_kafedra"), QStringLiteral("f1"))}};
    ADOQ_kafedra.lookups = {{QStringLiteral("id_faculty"), lookupOf(ADOQ_facult, QStringLiteral("id_faculty"), QStringLiteral("p23-1"))}};
}

void TForm1::DBLookupComboBox1Click() {
    // If pending auditory edits fail to post, the grid keeps its current building's rows and the
    // change stops here.
    if (!ADOQ_Auditorium.post())
        return;
    if (buildingId() == 0) {
        // With no building chosen the grid is closed rather than showing every auditory.
        ADOQ_Auditorium.close();
        return;
    }
    // The building's id is the program's own number, never typed text.
    ADOQ_Auditorium.setCondition(QStringLiteral("id_korpus = %1").arg(buildingId()));
    // Reopening applies the new condition, so the grid reloads with only this building's rows.
    ADOQ_Auditorium.open();
}

void TForm1::ADOQ_AuditoriumBeforePost(QSqlRecord& row, bool isNew) {
    const int building = row.indexOf(QStringLiteral("id_korpus"));
    // Stamps the building on new rows and on changed rows whose id_korpus is part of the write,
    // then flags the column so it is written.
    if (building >= 0 && (isNew || row.isGenerated(building))) {
        row.setValue(building, buildingId());
        row.setGenerated(building, true);
    }
    setFold(row, QStringLiteral("number"), QStringLiteral("number_fold"));
}

void TForm1::N2Click() {
    if (!ADOQ_Auditorium.post())
        return;
    // The dialog edits TForm1's own buildings set; afterwards the set is refreshed, the chooser
    // rebuilt with the old choice kept where possible, and the auditory grid reloaded, or closed
    // when that building is gone.
    TForm2 form(ADOQ_korpus);
    ctx_.ui.showModal(form);
    ADOQ_korpus.refresh();
    LoadBuildings();
    DBLookupComboBox1Click();
}

void TForm1::N3Click() {
    if (!ADOQ_Auditorium.post())
        return;
    // After the dialog the specifics are reloaded and the look-ups rebuilt, so the auditory grid
    // offers the new names.
    TForm3 form(ADOQ_specifics);
    ctx_.ui.showModal(form);
    ADOQ_specifics.refresh();
    refreshLookups();
}

void TForm1::N4Click() {
    if (!ADOQ_Auditorium.post())
        return;
    // The department set also feeds the auditory grid's department look-up, so refreshLookups runs
    // after the reload.
    TForm4 form(ADOQ_kafedra);
    ctx_.ui.showModal(form);
    ADOQ_kafedra.refresh();
    refreshLookups();
}

void TForm1::RzBitBtn1Click() {
    // The window closes only when pending auditory edits were written.
    if (ADOQ_Auditorium.post())
        closeWith(mrOk);
}

// ---------------------------------------------------------------------------
// Subjects
// ---------------------------------------------------------------------------

TForm7::TForm7(AppContext& ctx)
    : ADOQ_discipline(ctx, QStringLiteral("ADOQ_discipline"), QStringLiteral("discipline"), QStringLiteral("id_discipline")), ctx_(ctx) {
    ADOQ_discipline.captions = {{QStringLiteral("p34"), QStringLiteral("Название")},
                                {QStringLiteral("rasp_code_discipline"), QStringLiteral("Краткое название для расписания")}};
    // Subjects are listed by name, the same column the search box filters on.
    ADOQ_discipline.setOrder({QStringLiteral("p34")});
    // Only the timetable's short name is typed into; the subjects are the administration's.
    ADOQ_discipline.readOnlyColumns = {QStringLiteral("id_discipline"), QStringLiteral("p34"), QStringLiteral("code_discipline"),
                                       QStringLiteral("ZUR_user"), QStringLiteral("ZUR_update")};
}

void TForm7::FormCreate() { ADOQ_discipline.open(); }

bool TForm7::rowShown(int row) const {
    // An empty search shows every row; otherwise a row is shown when its name contains the text in
    // any letter case, e.g. "мат" matches "Высшая математика".
    return Edit1.isEmpty() || ADOQ_discipline.value(row, QStringLiteral("p34")).toString().contains(Edit1, Qt::CaseInsensitive);
}

// Row indexes into the data set, in its order, for the rows rowShown accepts; nothing is filtered
// in the data set itself.
QList<int> TForm7::shownRows() const {
    QList<int> rows;
    for (int row = 0; row < ADOQ_discipline.rowCount(); ++row)
        if (rowShown(row))
            rows << row;
    return rows;
}

void TForm7::cxButton1Click() {
    // The window closes only after the pending edits were written.
    if (ADOQ_discipline.post())
        closeWith(mrOk);
}

void TForm7::cxButton2Click() { ADOQ_discipline.refresh(); }

TForm10::TForm10(AppContext& ctx)
    : ADOQ_SCHSchedule_discp_pasp(ctx, QStringLiteral("ADOQ_SCHSchedule_discp_pasp"), QStringLiteral("SCHSchedule_discp_pasp"),
                                  QStringLiteral("id_discip_rast")) {
    TDM& dm = ctx.DM;
    // Alias to keep the hook setup below short.
    EditableDataSet& s = ADOQ_SCHSchedule_discp_pasp;
    s.captions = {{QStringLiteral("p34"), QStringLiteral("Название дисциплины")}, {QStringLiteral("s_p34"), QStringLiteral("Краткое наз.")}};
    s.requiredColumns = {QStringLiteral("p34")};
    // A subject that has scheduled lessons cannot be deleted; the message gives the lesson count.
    s.usedBy = [&dm](const QSqlRecord& row) {
        const int lessons = countOf(dm, QStringLiteral("SELECT COUNT(*) FROM SCHSchedule WHERE SubjectID = ?"), row.value(QStringLiteral("id_discip_rast")));
        return refusal(QStringLiteral("Дисциплину ") + row.value(QStringLiteral("p34")).toString(),
                       lessons > 0 ? QStringList{QStringLiteral("по ней стоят занятия расписания (%1)").arg(lessons)} : QStringList{});
    };
    s.deleteQuestion = [](const QSqlRecord& row) {
        return QStringLiteral("Удалить дисциплину %1?").arg(row.value(QStringLiteral("p34")).toString());
    };
}

void TForm10::FormCreate() { ADOQ_SCHSchedule_discp_pasp.open(); }

// ---------------------------------------------------------------------------
// New teachers
// ---------------------------------------------------------------------------

TForm11::TForm11(AppContext& ctx) : ADOQ_teacher(ctx.DM, QStringLiteral("ADOQ_teacher")), ctx_(ctx) {}

void TForm11::FormCreate() {
    // Closed before the SQL is replaced, so the new statement takes effect when the query opens.
    ADOQ_teacher.close();
    ADOQ_teacher.setSql(QStringLiteral("SELECT * FROM teacher ORDER BY p26, p27, p28"));
    ADOQ_teacher.open();
    // The teachers of the last search, as the window left them when it was last open.
    if (ctx_.TeacherSearchBy >= 0)
        applySearch();
    // The search kind and surname box are reset; the surname box gets the placeholder that N1Click
    // reads as "no search made yet".
    searchBy = 0;
    Edit2 = startText();
    strKafedraIDs.clear();
    cbKafedra.clear();
    // ADOQTemp is a shared query of DM, so it is closed before its SQL is set and closed again
    // once the departments are read.
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT id_kafedra, f1 FROM kafedra ORDER BY f1"));
    q.open();
    // IDs and names are appended in step, so cbKafedra's index is the index into strKafedraIDs
    // that N1Click uses.
    for (q.first(); !q.eof(); q.next()) {
        strKafedraIDs << q.text(QStringLiteral("id_kafedra"));
        cbKafedra.items << q.text(QStringLiteral("f1"));
    }
    q.close();
}

void TForm11::applySearch() {
    // Any letter case, Cyrillic included: the teachers are matched here, not by the server.
    const QString wanted = ctx_.TeacherSearchText;
    const int by = ctx_.TeacherSearchBy;
    // Search kind 1 filters on p27, 2 on p28 and anything else on p26; the column index is looked
    // up once, not for every row.
    const int column = ADOQ_teacher.columnIndex(by == 1 ? QStringLiteral("p27") : by == 2 ? QStringLiteral("p28") : QStringLiteral("p26"));
    // Text and column are captured by value, so the filter keeps working after this call returns;
    // an empty search text matches every row.
    ADOQ_teacher.setFilter([wanted, column](const QueryObject& q, int row) {
        return q.rawValue(row, column).toString().contains(wanted, Qt::CaseInsensitive);
    });
    ADOQ_teacher.setFiltered(true);
}

void TForm11::RzBitBtn1Click() {
    // Kept in the application context, so the next time the window opens FormCreate repeats this
    // search.
    ctx_.TeacherSearchText = Edit1.trimmed();
    ctx_.TeacherSearchBy = searchBy;
    applySearch();
    // Clearing the placeholder and enabling the command is what lets N1Click enter a new teacher
    // after a search.
    Edit2.clear();
    newTeacherEnabled = true;
}

void TForm11::Button2Click() {
    // Reopening reloads the teachers and drops unsaved box contents; the kept search is applied
    // again and the new-teacher box hidden.
    ADOQ_teacher.open();
    if (ctx_.TeacherSearchBy >= 0)
        applySearch();
    Edit2.clear();
    Edit3.clear();
    Edit4.clear();
    GroupBox1Visible = false;
}

void TForm11::N1Click() {
    // A new teacher only after a look at the teachers there are, so that nobody is entered twice.
    if (!newTeacherEnabled || Edit2 == startText()) {
        ctx_.ShowInfoMessage(QStringLiteral("Сначала найдите преподавателя кнопкой «Поиск»: возможно, он уже есть в списке."));
        return;
    }
    // Surname and first name are required after trimming; an empty patronymic is stored as a typed
    // null, not as an empty string.
    const QString surname = Edit2.trimmed();
    const QString firstName = Edit3.trimmed();
    const QString patronymic = Edit4.trimmed();
    if (surname.isEmpty()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Фамилия."));
        return;
    }
    if (firstName.isEmpty()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Имя."));
        return;
    }
    struct Box {
        QString text;
        QString what;
        QString column;
    };
    // Each name is checked against its teacher column's declared length, stopping at the first
    // that does not fit.
    for (const Box& box : {Box{surname, QStringLiteral("Фамилия"), QStringLiteral("p26")}, Box{firstName, QStringLiteral("Имя"), QStringLiteral("p27")},
                           Box{patronymic, QStringLiteral("Отчество"), QStringLiteral("p28")}}) {
        if (const QString tooLong = tooLongMessage(ctx_.DM, QStringLiteral("teacher"), box.column, box.what, box.text); !tooLong.isEmpty()) {
            ctx_.ShowInfoMessage(tooLong);
            return;
        }
    }
    // Checking the index against the id list keeps the at() call in the insert below in range.
    if (!cbKafedra.chosen() || cbKafedra.index >= strKafedraIDs.size()) {
        ctx_.ShowInfoMessage(QStringLiteral("Выберите кафедру преподавателя: без кафедры он не появится в списках выбора "
                                            "преподавателя."));
        return;
    }
    if (!ctx_.ui.confirmOkCancel(QStringLiteral("Вы хотите создать новые данные !\r") + surname + QLatin1Char(' ') + firstName))
        return;
    TDM& dm = ctx_.DM;
    try {
        // Both inserts share one transaction: any exception rolls it back and is rethrown, so a
        // teacher row is never left without its department row.
        dm.beginTransaction();
        QSqlQuery& q = dm.run(QStringLiteral("INSERT INTO teacher (p26, p27, p28) VALUES (?, ?, ?) RETURNING id_teacher"),
                              {surname, firstName, patronymic.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(patronymic)});
        // RETURNING yields the new id as a one-row result; next() moves onto it and finish()
        // releases the query before the second statement runs.
        q.next();
        const QVariant id = q.value(0);
        q.finish();
        dm.execute(QStringLiteral("INSERT INTO teacher_job (id_teacher, id_kafedra) VALUES (?, ?)"),
                   {id, strKafedraIDs.at(cbKafedra.index).toInt()});
        dm.commit();
    } catch (...) {
        dm.rollback();
        throw;
    }
    Edit1.clear();
    // Emptied, so that a second press cannot enter the teacher twice.
    Edit2.clear();
    Edit3.clear();
    Edit4.clear();
    // The list is reloaded and the kept search applied again, so the new teacher shows up if the
    // search matches them.
    ADOQ_teacher.open();
    applySearch();
}

}  // namespace tt
