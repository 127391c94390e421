/*
 * Runs a five-level cascade: year, half-year, faculty, course and group. Each level is a lookup
 * list over its own query object, and a last query holds the group's plan rows, which has no list.
 * Every click handler closes the levels below it through closeBelow and reopens the next query
 * only when the levels above are chosen. FormCreate opens the years and then replays the click
 * handlers in order for the ids given to startAt, stopping at the first one that is not found.
 * cmdSelectClick copies the focused plan row into the Picked fields and closes with mrOk.
 */
#include "Unit5.h"

#include "shell/DataMod.h"
#include "shell/UnitCommon.h"

#include <QDate>

namespace tt {

namespace {

// The courses and groups that have a group of the faculty in the year and half-year: a group's
// course in the year, and the half-years of that course.
const QString kGroupsOfCourses = QStringLiteral(
    "FROM \"group\" INNER JOIN g_r_y ON \"group\".id_group = g_r_y.id_group "
    "INNER JOIN rate ON rate.id_rate = g_r_y.id_rate "
    "INNER JOIN semester ON rate.id_rate = semester.id_rate "
    "INNER JOIN w_s ON semester.id_w_s = w_s.id_w_s "
    "INNER JOIN a_year ON g_r_y.id_a_year = a_year.id_a_year ");

// Closing first lets a query object that is already open be read again with the new statement and
// values; every level of the cascade is refreshed this way.
void reopen(QueryObject& q, const QString& sql, const QVariantList& values) {
    q.close();
    q.setSql(sql, values);
    q.open();
}

}  // namespace

TForm5::TForm5(AppContext& ctx)
    : currentYear(QDate::currentDate().year()),
      ADOQ_year(ctx.DM, QStringLiteral("ADOQ_year")),
      ADOQ_WS(ctx.DM, QStringLiteral("ADOQ_WS")),
      ADOQ_facult(ctx.DM, QStringLiteral("ADOQ_facult")),
      ADOQ_rate(ctx.DM, QStringLiteral("ADOQ_rate")),
      ADOQ_group(ctx.DM, QStringLiteral("ADOQ_group")),
      ADOQ_V_EDUC(ctx.DM, QStringLiteral("ADOQ_V_EDUC")),
      ctx_(ctx) {
    // Each list is bound to its query, the key column and the shown column, and starts with no
    // key.
    DBLookupComboBox1 = {&ADOQ_year, QStringLiteral("id_a_year"), QStringLiteral("p32"), {}};
    DBLookupComboBox2 = {&ADOQ_WS, QStringLiteral("id_w_s"), QStringLiteral("p42"), {}};
    DBLookupComboBox3 = {&ADOQ_facult, QStringLiteral("id_faculty"), QStringLiteral("p23-1"), {}};
    DBLookupComboBox4 = {&ADOQ_rate, QStringLiteral("id_rate"), QStringLiteral("p22"), {}};
    DBLookupComboBox5 = {&ADOQ_group, QStringLiteral("id_group"), QStringLiteral("p20"), {}};
}

// The level is an index into two parallel arrays: 0 years, 1 half-years, 2 faculties, 3 courses, 4
// groups, 5 plan rows. The plan rows have no list, hence the nullptr. For example, closeBelow(3)
// closes the course, group and plan queries and resets the course and group keys, while the year,
// half-year and faculty keep their choices.
void TForm5::closeBelow(int level) {
    QueryObject* sets[] = {&ADOQ_year, &ADOQ_WS, &ADOQ_facult, &ADOQ_rate, &ADOQ_group, &ADOQ_V_EDUC};
    LookupList* lists[] = {&DBLookupComboBox1, &DBLookupComboBox2, &DBLookupComboBox3, &DBLookupComboBox4,
                           &DBLookupComboBox5, nullptr};
    for (int i = level; i < 6; ++i) {
        sets[i]->close();
        if (lists[i])
            lists[i]->key.reset();
    }
    // Every call shown here passes 0 to 5, so the speciality label is always emptied together with
    // the plan rows it was read from.
    if (level < 6)
        Label2.clear();
}

// A key of 0 means the opening window gave no id for this level. A key that chosen() rejects is
// reset, so the list shows no choice and the caller stops the cascade there.
bool TForm5::choose(LookupList& list, int key) {
    if (key == 0)
        return false;
    list.key = key;
    if (list.chosen())
        return true;
    list.key.reset();
    return false;
}

void TForm5::FormCreate() {
    // Closing from level 0 includes the years themselves, so a second call starts from an empty
    // cascade.
    closeBelow(0);
    // The years from three years before the current calendar year on.
    reopen(ADOQ_year, QStringLiteral("SELECT id_a_year, p32, u_god FROM a_year WHERE (u_god >= ? - 3)"), {currentYear});
    // Opened from the board or the lesson editor: down to their group, as far as it is found.
    if (!choose(DBLookupComboBox1, start_.yearId))
        return;
    DBLookupComboBox1Click();
    if (!choose(DBLookupComboBox2, start_.halfYearId))
        return;
    DBLookupComboBox2Click();
    if (!choose(DBLookupComboBox3, start_.facultyId))
        return;
    DBLookupComboBox3Click();
    // Without a group the cascade stops with the courses read but none chosen.
    if (start_.groupId == 0)
        return;
    // The group's course in the year.
    QSqlQuery& q = ctx_.DM.run(QStringLiteral("SELECT id_rate FROM g_r_y WHERE id_group = ? AND id_a_year = ?"),
                               {start_.groupId, start_.yearId});
    // Start holds no course, so it is taken from the group's g_r_y row for the year. A missing row
    // gives 0, which choose treats as not found.
    const int course = q.next() ? q.value(0).toInt() : 0;
    // Releases the result of the query returned by run before the cascade goes on.
    q.finish();
    if (!choose(DBLookupComboBox4, course))
        return;
    DBLookupComboBox4Click();
    if (!choose(DBLookupComboBox5, start_.groupId))
        return;
    DBLookupComboBox5Click();
}

void TForm5::DBLookupComboBox1Click() {
    closeBelow(1);
    reopen(ADOQ_WS, QStringLiteral("SELECT id_w_s, p42, ws_sort FROM w_s ORDER BY ws_sort"), {});
}

void TForm5::DBLookupComboBox2Click() {
    closeBelow(2);
    reopen(ADOQ_facult, QStringLiteral("SELECT id_faculty, \"p23-1\", \"p23-2\" FROM faculty ORDER BY \"p23-2\""), {});
}

void TForm5::DBLookupComboBox3Click() {
    closeBelow(3);
    // Only a missing half-year gets a message; a missing year or faculty returns without one.
    if (!DBLookupComboBox2.chosen()) {
        ctx_.ui.ask(Message{QStringLiteral("Выберите семестр"), QStringLiteral("Внимание !!!"), MsgIcon::None, MsgButtons::Ok,
                            MsgResult::Ok, {}});
        return;
    }
    if (!DBLookupComboBox1.chosen() || !DBLookupComboBox3.chosen())
        return;
    // The joins yield one row per group and semester, and the grouping collapses them so each
    // course appears once. HAVING filters on grouped columns only, and the three values fill its
    // placeholders in order.
    reopen(ADOQ_rate,
           QStringLiteral("SELECT rate.id_rate, rate.p22 ") + kGroupsOfCourses +
               QStringLiteral("GROUP BY rate.id_rate, rate.p22, a_year.id_a_year, w_s.id_w_s, \"group\".id_faculty "
                              "HAVING (a_year.id_a_year = ?) AND (w_s.id_w_s = ?) AND (\"group\".id_faculty = ?) "
                              "ORDER BY rate.id_rate"),
           {*DBLookupComboBox1.key, *DBLookupComboBox2.key, *DBLookupComboBox3.key});
}

void TForm5::DBLookupComboBox4Click() {
    closeBelow(4);
    if (!DBLookupComboBox1.chosen() || !DBLookupComboBox2.chosen() || !DBLookupComboBox3.chosen() ||
        !DBLookupComboBox4.chosen())
        return;
    // Grouping by the group as well gives one row per group of the chosen course, ordered by its
    // name.
    reopen(ADOQ_group,
           QStringLiteral("SELECT \"group\".id_group, \"group\".p20 ") + kGroupsOfCourses +
               QStringLiteral("GROUP BY rate.id_rate, rate.p22, a_year.id_a_year, w_s.id_w_s, \"group\".id_faculty, "
                              "\"group\".id_group, \"group\".p20 "
                              "HAVING (a_year.id_a_year = ?) AND (w_s.id_w_s = ?) AND (\"group\".id_faculty = ?) "
                              "AND (rate.id_rate = ?) ORDER BY \"group\".p20"),
           {*DBLookupComboBox1.key, *DBLookupComboBox2.key, *DBLookupComboBox3.key, *DBLookupComboBox4.key});
}

void TForm5::DBLookupComboBox5Click() {
    closeBelow(5);
    if (!DBLookupComboBox1.chosen() || !DBLookupComboBox2.chosen() || !DBLookupComboBox3.chosen() ||
        !DBLookupComboBox4.chosen() || !DBLookupComboBox5.chosen())
        return;
    // The values are in placeholder order: year, half-year, group, faculty, course. That is not
    // the order of the lists.
    reopen(ADOQ_V_EDUC,
           QStringLiteral("SELECT id_a_year, god, id_w_s, p42, id_faculty, fac, id_speciality, sh_spec, spec, id_rate, p22, "
                          "id_group, p20, id_component, s_component, id_kind, s_kind, id_discipline, p34, id_kafedra, "
                          "sn_f1, f1, id_examination, p30, Krdt, lk, lb, pr, seminar, srs, vsego FROM \"V_ EDUC_SH\" "
                          "WHERE (id_a_year = ?) AND (id_w_s = ?) AND (id_group = ?) AND (id_faculty = ?) AND (id_rate = ?) "
                          "ORDER BY p34"),
           {*DBLookupComboBox1.key, *DBLookupComboBox2.key, *DBLookupComboBox5.key, *DBLookupComboBox3.key,
            *DBLookupComboBox4.key});
    ADOQ_V_EDUC.first();
    // The speciality is read from the first plan row, so it shows the group's speciality only when
    // the plan has rows.
    Label2 = ADOQ_V_EDUC.text(QStringLiteral("sh_spec")) + QLatin1Char(' ') + ADOQ_V_EDUC.text(QStringLiteral("spec"));
}

void TForm5::cmdSelectClick() {
    // Only the lesson editor's mode hands a subject back; the grid's double click checks the same
    // flag.
    if (!cmdSelectVisible)
        return;
    // No plan, an empty plan or a cursor past the end all give the same message and leave the
    // Picked fields unchanged.
    if (!ADOQ_V_EDUC.isOpen() || ADOQ_V_EDUC.isEmpty() || ADOQ_V_EDUC.eof()) {
        ctx_.ShowInfoMessage(QStringLiteral("Не выбрано ни одной записи."));
        return;
    }
    // The row under the cursor is the one handed back; the caller reads these fields after mrOk.
    PickedDisciplineID = ADOQ_V_EDUC.integer(QStringLiteral("id_discipline"));
    PickedKafedraID = ADOQ_V_EDUC.integer(QStringLiteral("id_kafedra"));
    PickedDisciplineName = ADOQ_V_EDUC.text(QStringLiteral("p34"));
    closeWith(mrOk);
}

bool TForm5::FormCloseQuery() {
    // Closing the plan rows never blocks closing; true is always returned.
    ADOQ_V_EDUC.close();
    return true;
}

}  // namespace tt
