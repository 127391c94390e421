// The registers of buildings, auditories and subject short names, driven through their logic as
// a clerk drives the windows: adding, renaming and deleting, the names that are refused, what
// the rest of the program sees of a change, and two clerks saving one name at once.

#include "reference/ReferenceEdits.h"
#include "reference/frmAuditoryList.h"
#include "reference/frmBuildingList.h"
#include "reference/frmSubject.h"
#include "pickers/frmSelectAuditory.h"
#include "support/BoardFixture.h"

#include <atomic>
#include <thread>

namespace tt::test {
namespace {

// ReferenceLists adds two auditory types to the board fixture and puts every auditorium under the
// first. Its tests open a list window with openWindow, script the modal dialog that the next
// action will open (through typeAndSave or a direct ui.dialogScripts entry), and call the window's
// action handlers the way button presses would. Outcomes are read three ways: from the window's
// own query, from the tables through scalar and exec, and from the messages collected in ui.
// Because ui keeps earlier messages, a test calls ui.clear() before any step whose lastText or
// shown.size it checks. The concurrency test uses its own connections and contexts per thread
// instead of the shared ctx.
class ReferenceLists : public BoardTest {
protected:
    void SetUp() override {
        // The base set-up runs first, and nothing is inserted when it has marked the test skipped,
        // since the statements below need the prepared database.
        BoardTest::SetUp();
        if (IsSkipped())
            return;
        // Type IDs 1 and 2 sit at combo positions 0 and 1 in the dialogs, so typeAndSave's index 1
        // means the second type, 'Компьютерный класс'.
        exec(db(), QStringLiteral("INSERT INTO bAuditoryType (ID, AuditoryType) VALUES (1, 'Лекционная'), (2, 'Компьютерный класс')"));
        // With every auditorium set to type 1, the auditory list starts by showing 'Лекционная'
        // for each row.
        exec(db(), QStringLiteral("UPDATE Auditoriums SET AuditoryTypeID = 1"));
    }

    template <typename Window>
    std::unique_ptr<Window> openWindow() {
        // Every window is built over the shared ctx, and FormShow loads its list, so rowCount and
        // the field readers are valid as soon as this returns.
        auto w = std::make_unique<Window>(*ctx);
        w->FormShow();
        return w;
    }

    // The dialog of the given form name gets `name` typed (and the type index, for auditories) and OK.
    void typeAndSave(const QString& formName, const QString& name, int type = -1) {
        // The script is stored under the form name and replaces any earlier one under that key, so
        // each call sets what the next dialog of that kind will receive. It captures name and type
        // by value, so it stays valid after the caller's strings are gone.
        ui.dialogScripts[formName] = [name, type](ModalDialog& d) {
            // dynamic_cast picks the dialog kind, which lets one helper serve the building,
            // auditory and subject-short-name dialogs.
            if (auto* b = dynamic_cast<TformAddEditBuilding*>(&d)) {
                b->FormShow();
                b->EditBuildingName = name;
                b->cmdOKClick();
            } else if (auto* a = dynamic_cast<TformAddEditAuditory*>(&d)) {
                a->FormShow();
                a->EditAuditoryName = name;
                // The default of -1 leaves the type that FormShow selected.
                if (type >= 0)
                    a->cbAuditoryType.index = type;
                a->cmdOKClick();
            } else if (auto* s = dynamic_cast<TformAddEditSubjectOfSpeciality*>(&d)) {
                s->FormShow();
                s->EditSubjectShortName = name;
                s->cmdOKClick();
            }
            // A dialog still open after OK was refused reports mrCancel, as a clerk who closes the
            // warning and then cancels.
            return d.closed() ? d.ModalResult : mrCancel;
        };
    }

    QStringList buildings() {
        QStringList names;
        // Rows come straight from korpus in id order, so the names appear in the order they were
        // inserted and not in the order the window sorts them.
        QSqlQuery& q = exec(db(), QStringLiteral("SELECT name_korpus FROM korpus ORDER BY id_korpus"));
        while (q.next())
            names << q.value(0).toString();
        // finish releases the result set of the query that exec returns by reference before the
        // next statement runs on the connection.
        q.finish();
        return names;
    }
};

TEST_P(ReferenceLists, BuildingsAreAddedRenamedAndDeletedWithWhoAndWhen) {
    auto w = openWindow<TformBuildingList>();
    // The fixture seeds exactly one building, so there is one row and editing is enabled.
    ASSERT_EQ(w->rowCount(), 1);
    EXPECT_TRUE(w->ActionEditBuilding.enabled);

    // Added trimmed, with the clerk and the time; the building focused before stays focused.
    typeAndSave(QStringLiteral("TformAddEditBuilding"), QStringLiteral("  Лабораторный корпус "));
    w->ActionAddBuildingExecute();
    // The leading and trailing blanks are stored trimmed.
    EXPECT_EQ(buildings(), (QStringList{"Главный корпус", "Лабораторный корпус"}));
    EXPECT_EQ(w->rowCount(), 2);
    EXPECT_EQ(w->ADOQBuildingList.text(QStringLiteral("BuildingName")), QStringLiteral("Главный корпус"));
    // The clerk is read through the bBuildingList view; "tester" is the fixture's login.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT UserLogin FROM bBuildingList WHERE BuildingName = 'Лабораторный корпус'")).toString(),
              QStringLiteral("tester"));
    EXPECT_FALSE(scalar(db(), QStringLiteral("SELECT UpdateDate FROM korpus WHERE name_korpus = 'Лабораторный корпус'")).isNull());

    // The same name in other letter case or blanks is refused, in the dialog and without a write.
    for (const char* taken : {"ЛАБОРАТОРНЫЙ КОРПУС", " лабораторный корпус", "главный Корпус"}) {
        // SCOPED_TRACE names the variant that failed, because every iteration checks the same
        // message.
        SCOPED_TRACE(taken);
        // Clearing first makes lastText belong to this attempt only.
        ui.clear();
        typeAndSave(QStringLiteral("TformAddEditBuilding"), QString::fromUtf8(taken));
        w->ActionAddBuildingExecute();
        EXPECT_EQ(ui.lastText(), QStringLiteral("Корпус с таким названием уже существует!"));
        EXPECT_EQ(buildings().size(), 2);
    }
    // Renaming a building to its own name in another case is allowed and records the change.
    ASSERT_TRUE(w->focusKey(2));
    typeAndSave(QStringLiteral("TformAddEditBuilding"), QStringLiteral("ЛАБОРАТОРНЫЙ корпус"));
    w->ActionEditBuildingExecute();
    EXPECT_EQ(buildings(), (QStringList{"Главный корпус", "ЛАБОРАТОРНЫЙ корпус"}));
    // After the rename the focus stays on the edited id.
    EXPECT_EQ(w->ADOQBuildingList.integer(QStringLiteral("ID")), 2);

    // A building with auditories is not deleted, and the refusal says how many and how many
    // lessons they hold; an empty one is.
    LessonSpec lesson;
    // A lesson in auditory 2, which belongs to building 1, gives the refusal its counts of 2
    // auditories and 1 lesson.
    lesson.auditory = 2;
    insertLesson(db(), lesson);
    ui.clear();
    ASSERT_TRUE(w->focusKey(1));
    // A Yes is queued, so a confirmation asked before the check would be accepted; exactly one
    // shown message proves the refusal came first.
    ui.answers = {MsgResult::Yes};
    w->ActionDeleteBuildingExecute();
    // Refused at once: no question comes before the refusal.
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_EQ(ui.lastText(), QStringLiteral("Нельзя удалить текущий корпус, пока существует хоть одна запись аудитории этого "
                                            "корпуса.\r\nАудиторий в корпусе: 2, занятий в них: 1."));
    EXPECT_EQ(buildings().size(), 2);
    ASSERT_TRUE(w->focusKey(2));
    // No keeps the empty building; the Yes that follows deletes it.
    ui.answers = {MsgResult::No};
    w->ActionDeleteBuildingExecute();
    EXPECT_EQ(buildings().size(), 2);
    ui.answers = {MsgResult::Yes};
    w->ActionDeleteBuildingExecute();
    EXPECT_EQ(buildings(), QStringList{"Главный корпус"});
    EXPECT_EQ(w->rowCount(), 1);
}

TEST_P(ReferenceLists, HostileNamesAreStoredExactlyOrRefusedWithAReason) {
    auto w = openWindow<TformBuildingList>();
    // At 10000 characters the name is far over the 100-character limit, while the 100-character
    // 'Ж' case below sits exactly on it and must be accepted.
    const QString longName(10000, QLatin1Char('x'));
    struct Case {
        QString typed;
        QString refusal;  // empty: stored as typed, trimmed
    };
    const QList<Case> cases{
        {QStringLiteral("Корпус 'А'; DROP TABLE korpus; --"), {}},
        {QStringLiteral("100% _корпус_ \"Б\""), {}},
        {QStringLiteral("Корпус 🏫 Ёжиков"), {}},
        {QStringLiteral("КоРпУс ВеРхНиЙ"), {}},
        {QStringLiteral("   "), QStringLiteral("Значение поля не введено - Корпус.")},
        {longName, QStringLiteral("Название корпуса длиннее 100 символов (введено 10000).")},
        {QString(100, QChar(u'Ж')), {}},
    };
    // The expected list starts from what is stored and grows only for accepted names.
    QStringList expected = buildings();
    for (const Case& c : cases) {
        // The trace is cut to 40 characters so the 10000-character case does not flood the output.
        SCOPED_TRACE(c.typed.left(40).toStdString());
        ui.clear();
        typeAndSave(QStringLiteral("TformAddEditBuilding"), c.typed);
        w->ActionAddBuildingExecute();
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
            // Accepted names are compared trimmed, which matches the "stored as typed, trimmed"
            // rule in Case.
            expected << c.typed.trimmed();
        } else {
            EXPECT_EQ(ui.lastText(), c.refusal);
        }
        // Checking after every case proves a refused name writes nothing and an accepted one is
        // appended with no other change.
        EXPECT_EQ(buildings(), expected);
    }
    // The list shows them back as stored.
    QStringList listed;
    for (int row = 0; row < w->rowCount(); ++row)
        listed << w->ADOQBuildingList.value(row, QStringLiteral("BuildingName")).toString();
    // Both lists are sorted because the window's row order need not match id order; the comparison
    // still counts duplicates.
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected);
}

TEST_P(ReferenceLists, AuditoriesAreUniqueInTheirBuildingAndTheRestOfTheProgramSeesThem) {
    // A second building is inserted with no auditories, so it can receive a name already used in
    // building 1.
    exec(db(), QStringLiteral("INSERT INTO korpus (id_korpus, name_korpus, name_fold) VALUES (2, 'Учебный корпус №2', 'учебный корпус №2')"));
    auto w = openWindow<TformAuditoryList>();
    EXPECT_EQ(w->cbBuilding.items, (QStringList{"Главный корпус", "Учебный корпус №2"}));
    // The first building is selected on open and shows its two seeded auditories.
    ASSERT_EQ(w->rowCount(), 2);
    EXPECT_EQ(w->ADOQAuditoryList.text(QStringLiteral("AuditoryType")), QStringLiteral("Лекционная"));

    // Two new auditories of the first building, the second a computer class.
    typeAndSave(QStringLiteral("TformAddEditAuditory"), QStringLiteral("201"));
    w->ActionAddAuditoryExecute();
    // Index 1 picks the second type, which the view check below reads back by name.
    typeAndSave(QStringLiteral("TformAddEditAuditory"), QStringLiteral(" 202к "), 1);
    w->ActionAddAuditoryExecute();
    // 2 seeded rows plus 2 added give 4 rows.
    EXPECT_EQ(w->rowCount(), 4);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AuditoryType FROM bAuditoryList WHERE AuditoryName = '202к'")).toString(),
              QStringLiteral("Компьютерный класс"));
    // The same name in the same building (any letter case) is refused; in another building it is not.
    ui.clear();
    // '202К' differs from the stored '202к' only in letter case.
    typeAndSave(QStringLiteral("TformAddEditAuditory"), QStringLiteral("202К"));
    w->ActionAddAuditoryExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Аудитория с таким названием в текущем корпусе уже существует!"));
    // Switching to the second building while the '202К' script is still in place adds that same
    // name there without refusal, so that building now lists one row.
    w->cbBuilding.index = 1;
    w->cbBuildingClick();
    ui.clear();
    w->ActionAddAuditoryExecute();
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
    EXPECT_EQ(w->rowCount(), 1);

    // The auditory picker and the free auditories of a slot offer the new auditories.
    TformSelectAuditory picker(*ctx);
    picker.FormShow();
    // The picker is pointed at the first building before its rows are read.
    picker.cbBuilding.index = 0;
    picker.cbBuildingClick();
    picker.cxRadioButton1Click();
    QStringList offered;
    for (int row = 0; row < picker.rowCount(); ++row)
        offered << picker.ADOQAuditoryList.value(row, QStringLiteral("number")).toString();
    // The picker lists the first building's auditories in this order, with the two new ones after
    // the seeded 101 and 102.
    EXPECT_EQ(offered, (QStringList{"101", "102", "201", "202к"}));
    // The procedure asks for free auditories of building 1 for academic year 1, autumn, weekday 3
    // and pair 4. Only the new 202к is checked, because it has no lessons at all.
    const ProcResult free = dm.callProcedure(QStringLiteral("USP_SvobodnyeAuditorii"),
                                             {{QStringLiteral("AcadYearID"), 1}, {QStringLiteral("IsSemestrAutumn"), 1},
                                              {QStringLiteral("WeekDayID"), 3}, {QStringLiteral("PairNumber"), 4},
                                              {QStringLiteral("id_korpus"), 1}, {QStringLiteral("everyWeek"), 0}});
    QStringList freeNames;
    for (int row = 0; row < free.rows.size(); ++row)
        freeNames << free.value(row, QStringLiteral("number")).toString();
    EXPECT_TRUE(freeNames.contains(QStringLiteral("202к"))) << freeNames.join(QLatin1Char(',')).toStdString();
}

TEST_P(ReferenceLists, AnAuditoryThatLessonsUseIsNotDeleted) {
    LessonSpec lesson;
    lesson.auditory = 1;
    insertLesson(db(), lesson);
    LessonSpec another;
    // The second lesson is on day 2, so the two lessons in auditory 101 do not share a slot.
    another.day = 2;
    another.auditory = 1;
    insertLesson(db(), another);
    // The count check after deleting 102 shows this day-off row goes with auditory 102.
    insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 2, 3, 3);
    auto w = openWindow<TformAuditoryList>();
    ASSERT_TRUE(w->focusKey(1));
    w->ActionDeleteAuditoryExecute();
    // The refusal counts both lessons and names the auditory by its number.
    EXPECT_EQ(ui.lastText(), QStringLiteral("Нельзя удалить аудиторию 101: в ней стоят занятия расписания (2). Сначала "
                                            "перенесите их в другую аудиторию."));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Auditoriums")).toInt(), 2);
    // An unused one goes, with its non-working slots, after the question says so.
    ASSERT_TRUE(w->focusKey(2));
    QString question;
    // onAsk records the question text so the warning about the non-working days can be checked.
    ui.onAsk = [&question](const Message& m) { question = m.text; };
    ui.answers = {MsgResult::Yes};
    w->ActionDeleteAuditoryExecute();
    EXPECT_EQ(question, QStringLiteral("Вы действительно хотите удалить аудиторию - 102?\r\nТакже удалятся нерабочие дни этой аудитории."));
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Auditoriums")).toInt(), 1);
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM SCHDayOffAuditories")).toInt(), 0);
    // One auditory is left, and the list drops the deleted row.
    EXPECT_EQ(w->rowCount(), 1);
}

TEST_P(ReferenceLists, AnAuditoryNeedsATypeAndKeepsOnlyOneThatExists) {
    auto w = openWindow<TformAuditoryList>();
    // The type of 102 is gone from the types: editing shows the first type, and saving stores it.
    exec(db(), QStringLiteral("UPDATE Auditoriums SET AuditoryTypeID = 9 WHERE id_auditorium = 2"));
    // A refresh reloads the list so focusKey sees the current rows.
    w->ActionRefreshExecute();
    ASSERT_TRUE(w->focusKey(2));
    ui.dialogScripts[QStringLiteral("TformAddEditAuditory")] = [](ModalDialog& d) {
        // static_cast is enough here because the script is keyed to this dialog only.
        auto& a = static_cast<TformAddEditAuditory&>(d);
        a.FormShow();
        EXPECT_EQ(a.Caption, QStringLiteral("Редактирование: Аудитория"));
        EXPECT_EQ(a.EditBuildingName, QStringLiteral("Главный корпус"));
        // Having no matching type, the dialog falls back to index 0, and OK then stores type ID 1.
        EXPECT_EQ(a.cbAuditoryType.index, 0);
        a.cmdOKClick();
        return a.ModalResult;
    };
    w->ActionEditAuditoryExecute();
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT AuditoryTypeID FROM Auditoriums WHERE id_auditorium = 2")).toInt(), 1);
    // No types at all: a clear refusal and no auditory.
    exec(db(), QStringLiteral("DELETE FROM bAuditoryType"));
    typeAndSave(QStringLiteral("TformAddEditAuditory"), QStringLiteral("301"));
    w->ActionAddAuditoryExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Не выбран тип аудитории: в справочнике типов аудиторий нет ни одной записи."));
    // Two auditories remain, so the refused add wrote nothing.
    EXPECT_EQ(scalar(db(), QStringLiteral("SELECT COUNT(*) FROM Auditoriums")).toInt(), 2);
}

// Clerks on their own connections add one building name at the same moment, each in their own
// letter case: exactly one is saved, the others are told the name exists.
TEST_P(ReferenceLists, ConcurrentAddsOfOneNameLeaveOneBuilding) {
    constexpr int kClerks = 4;
    constexpr int kRounds = 5;
    for (int round = 0; round < kRounds; ++round) {
        // The counters are fresh each round and shared by all threads through the by-reference
        // capture.
        std::atomic<int> saved{0};
        std::atomic<int> refused{0};
        std::atomic<int> ready{0};
        std::vector<std::thread> clerks;
        for (int c = 0; c < kClerks; ++c) {
            clerks.emplace_back([&, c] {
                // Each clerk opens its own TDM on the same database target, so the race happens in
                // the database and not on one connection.
                TDM own;
                own.setConnectionTarget(database().target());
                own.open();
                ScriptedInteraction script;
                AppContext context(own, script, QStringLiteral("/nonexistent/timetable"));
                // CurrentUserId is set on each thread's context, which the shared ctx otherwise
                // provides.
                context.CurrentUserId = 1;
                TformBuildingList list(context);
                TformAddEditBuilding editor(context, list);
                // Setting Tag to kAdd puts the editor in add mode without going through the list's
                // action.
                editor.Tag = TformAddEditBuilding::kAdd;
                editor.FormShow();
                QString name = QStringLiteral("Корпус номер %1").arg(round);
                // Odd-numbered clerks type the name in upper case, so uniqueness must hold across
                // letter case as well as across connections.
                editor.EditBuildingName = c % 2 ? name.toUpper() : name;
                // A spin barrier: each thread yields until all four are ready, so the cmdOKClick
                // calls start as close together as possible.
                ++ready;
                while (ready < kClerks)
                    std::this_thread::yield();
                try {
                    editor.cmdOKClick();
                } catch (const SqlError&) {
                }
                if (editor.ModalResult == mrOk)
                    ++saved;
                else if (script.lastText() == QStringLiteral("Корпус с таким названием уже существует!"))
                    ++refused;
            });
        }
        for (std::thread& t : clerks)
            t.join();
        // Each round must end with exactly one save and three refusals.
        EXPECT_EQ(saved.load(), 1) << "round " << round;
        EXPECT_EQ(refused.load(), kClerks - 1) << "round " << round;
    }
    // One seeded building plus one per round gives 6.
    EXPECT_EQ(buildings().size(), 1 + kRounds);
}

TEST_P(ReferenceLists, SubjectsAreFilteredAndSearchedInAnyLetterCase) {
    exec(db(), QStringLiteral("INSERT INTO discipline (id_discipline, p34) VALUES (3, 'Математическая логика'), "
                              "(4, 'Дискретная МАТЕМАТИКА'), (5, 'История')"));
    auto w = openWindow<TformSubject>();
    // Two fixture subjects plus the three inserted make 5 rows, and adding and deleting subjects
    // are disabled in this window.
    ASSERT_EQ(w->rowCount(), 5);
    EXPECT_FALSE(w->ActionAddSubject.enabled);
    EXPECT_FALSE(w->ActionDeleteSubject.enabled);
    struct Case {
        const char* filter;
        const char* search;
        QStringList found;  // the rows the search steps through, in the list's order
        int listed;
    };
    // Filters and searches ignore letter case, and the filter is trimmed. With "матем" three
    // subjects are listed, and one of the fixture's subjects matches "программ", yet the search
    // "ист" finds nothing in it.
    for (const Case& c : {Case{"", "МАТЕМАТ", {"Дискретная МАТЕМАТИКА", "Математическая логика", "Математический анализ"}, 5},
                          Case{"матем", "логик", {"Математическая логика"}, 3},
                          Case{"  ИСТОРИЯ ", "ист", {"История"}, 1},
                          Case{"программ", "ист", {}, 1}}) {
        SCOPED_TRACE(c.filter);
        // Capturing c by reference is valid because ActionFilterExecute runs the dialog before
        // this iteration ends.
        ui.dialogScripts[QStringLiteral("TformFilterSubject")] = [&c](ModalDialog& d) {
            auto& f = static_cast<TformFilterSubject&>(d);
            f.FormShow();
            f.EditSubjectName = QString::fromUtf8(c.filter);
            f.cmdFilterClick();
            return f.ModalResult;
        };
        w->ActionFilterExecute();
        EXPECT_EQ(w->rowCount(), c.listed);
        // fltFiltered is true only for a non-blank filter after trimming, so the empty filter of
        // the first case leaves it false.
        EXPECT_EQ(w->fltFiltered, QString::fromUtf8(c.filter).trimmed().size() > 0);
        QStringList stepped;
        ui.clear();
        ui.dialogScripts[QStringLiteral("TformSearchSubject")] = [&](ModalDialog& d) {
            auto& s = static_cast<TformSearchSubject&>(d);
            s.FormShow();
            s.EditSubjectName = QString::fromUtf8(c.search);
            s.EditSubjectNameChange();
            // Find Next is pressed until a message appears, at most five times, which is more than
            // the three matches of any case. Each silent press records the focused row's name.
            for (int i = 0; i < 5 && ui.shown.isEmpty(); ++i) {
                s.cmdFindNextClick();
                if (ui.shown.isEmpty())
                    stepped << w->ADOQSubject.text(QStringLiteral("p34"));
            }
            return mrCancel;
        };
        w->ActionSearchExecute();
        EXPECT_EQ(stepped, c.found);
        // A search with no match at all gives the "none" message, and one that has run out of
        // matches gives the "no more" message.
        EXPECT_EQ(ui.lastText(), c.found.isEmpty() ? QStringLiteral("Нет ни одной записи, удовлетворяющей заданным условиям!")
                                                   : QStringLiteral("Больше нет записей, удовлетворяющих заданному условию!"));
    }
    // "Очистить" drops the filter; a refresh keeps an active one.
    ui.dialogScripts[QStringLiteral("TformFilterSubject")] = [](ModalDialog& d) {
        auto& f = static_cast<TformFilterSubject&>(d);
        f.FormShow();
        // The filter dialog reopens with the last filter, "программ".
        EXPECT_EQ(f.EditSubjectName, QStringLiteral("программ"));
        f.cmdClearClick();
        return f.ModalResult;
    };
    w->ActionFilterExecute();
    EXPECT_FALSE(w->fltFiltered);
    // Clearing drops the filter and restores all 5 rows.
    EXPECT_EQ(w->rowCount(), 5);
}

TEST_P(ReferenceLists, ShortNamesAreUniqueAndTheBoardShowsThem) {
    LessonSpec lesson;
    // The default lesson spec places a lesson in cell [0][0] of the board for subject 1, whose
    // short name is edited next.
    insertLesson(db(), lesson);
    auto w = openWindow<TformSubject>();
    ASSERT_TRUE(w->focusKey(1));
    typeAndSave(QStringLiteral("TformAddEditSubjectOfSpeciality"), QStringLiteral(" Матан "));
    w->ActionEditSubjectExecute();
    // The short name is stored trimmed, and the change is recorded under the tester login.
    EXPECT_EQ(w->ADOQSubject.text(QStringLiteral("SubjectShortName")), QStringLiteral("Матан"));
    EXPECT_EQ(w->ADOQSubject.text(QStringLiteral("ZUR_user")), QStringLiteral("tester"));
    TformSchedule& b = openBoard();
    EXPECT_TRUE(b.cellText[0][0].contains(QStringLiteral("Матан"))) << b.cellText[0][0].toStdString();

    // Another subject may not take it in any letter case; the subject's own name may be kept.
    ASSERT_TRUE(w->focusKey(2));
    ui.clear();
    typeAndSave(QStringLiteral("TformAddEditSubjectOfSpeciality"), QStringLiteral("МАТАН"));
    // Subject 2 may not take subject 1's short name in another letter case.
    w->ActionEditSubjectExecute();
    EXPECT_EQ(ui.lastText(), QStringLiteral("Такое краткое название дисциплины уже существует!"));
    ASSERT_TRUE(w->focusKey(1));
    ui.clear();
    // Subject 1 may keep its own short name in another letter case.
    typeAndSave(QStringLiteral("TformAddEditSubjectOfSpeciality"), QStringLiteral("матан"));
    w->ActionEditSubjectExecute();
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.lastText().toStdString();
    // Cleared: no short name (the list and the board show the subject's own name again).
    typeAndSave(QStringLiteral("TformAddEditSubjectOfSpeciality"), QStringLiteral("  "));
    w->ActionEditSubjectExecute();
    EXPECT_EQ(w->ADOQSubject.text(QStringLiteral("SubjectShortName")), QString());
    b.ActionRefreshExecute();
    // Searching for "атан" covers both the "Матан" and "матан" forms on the refreshed board.
    EXPECT_FALSE(b.cellText[0][0].contains(QStringLiteral("атан")));
    // Now another subject may take it.
    ASSERT_TRUE(w->focusKey(2));
    // Once subject 1 has no short name, subject 2 may take "Матан".
    typeAndSave(QStringLiteral("TformAddEditSubjectOfSpeciality"), QStringLiteral("Матан"));
    w->ActionEditSubjectExecute();
    EXPECT_EQ(w->ADOQSubject.text(QStringLiteral("SubjectShortName")), QStringLiteral("Матан"));
}

// Every test runs once per engine through the fixture's parameter.
TT_INSTANTIATE_ON_BOTH_ENGINES(ReferenceLists);

}  // namespace
}  // namespace tt::test
