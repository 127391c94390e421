// Where a lesson can go, against the save's own decision, on both engines: every slot the finder
// says fits is saved without a question, every slot it refuses is refused or asked about by the
// save, naming the same object.

#include "lesson/LessonSlotFinder.h"
#include "lesson/frmSlotChoice.h"
#include "support/EditorScript.h"

#include <QSqlQuery>
#include "server/Provisioning.h"
#include "support/BoardFixture.h"

#include <functional>

namespace tt::test {
namespace {

// Checks the lesson slot finder against the lesson writer's own decision, on both engines. SetUp
// adds a second building with lecture hall 203 and a week of lessons and days off, and keeps the
// id of one lesson in `edited`. Each test asks the finder for options and then saves the lesson in
// the offered slots through saveAt. saveAt undoes every successful save, so each slot is judged
// against the same board. The first test requires fitting slots to come first and each refusal's
// first obstacle to match the save's outcome and named object; the others check gap ranking and
// the editor's slot choice flow.
class SlotFinder : public BoardTest {
protected:
    void SetUp() override {
        BoardTest::SetUp();
        // When the base fixture has marked the test skipped, none of the rows below are inserted.
        if (IsSkipped())
            return;
        // A second lecture hall in another building, so that a busy lecture hall has a stand-in.
        exec(db(), QStringLiteral("INSERT INTO korpus (id_korpus, name_korpus) VALUES (2, 'Второй корпус')"));
        exec(db(), QStringLiteral("INSERT INTO Auditoriums (id_auditorium, id_korpus, number, note) "
                                  "VALUES (3, 2, '203', 'лекционная')"));
        // Runs after the rows above were inserted with ids set by hand; the rest of the setup goes
        // through the fixture helpers.
        provision::syncIdentities(db());
        // The week the asked lessons meet (groups: 1 ИВТ-11, 2 ИВТ-12, 3 ПМ-11; teachers 1 Петров,
        // 2 Сидорова; lecture halls 101 and 203).
        auto lesson = [&](int day, int pair, QList<int> groups, auto&& more) {
            LessonSpec s;
            s.day = day;
            s.pair = pair;
            s.groups = std::move(groups);
            more(s);
            return insertLesson(db(), s);
        };
        // ИВТ-12 is busy on Monday pair 1 in odd weeks only, so the even-weeks case fits there and
        // both the every-week and odd-weeks cases are refused.
        lesson(1, 1, {2}, [](LessonSpec& s) { s.parity = 1; });
        // Weeks 1 to 8 overlap a lesson asked for weeks 8 to 16 at week 8, so that case is refused
        // on Monday pair 2.
        lesson(1, 2, {2}, [](LessonSpec& s) { s.begWeek = 1, s.endWeek = 8; });
        // Weeks 1 to 7 end before week 8, so the same case fits on Monday pair 3.
        lesson(1, 3, {2}, [](LessonSpec& s) { s.begWeek = 1, s.endWeek = 7; });
        // A subgroup 1 lesson on Tuesday pair 1 refuses the subgroup 1 and whole-group cases but
        // leaves subgroup 2 free.
        lesson(2, 1, {2}, [](LessonSpec& s) { s.subGroup = 1; });
        // Сидорова as second teacher on Tuesday pair 2 refuses only the case that asks for her.
        lesson(2, 2, {3}, [](LessonSpec& s) { s.teacher2 = 2; });
        // Петров in odd weeks on Tuesday pair 3 refuses the every-week case but not the even-weeks
        // one.
        lesson(2, 3, {3}, [](LessonSpec& s) { s.teacher = 1, s.parity = 1; });
        // The arguments are the object's id, then day and pair: ИВТ-12 (2) does not work on
        // Wednesday pair 1.
        insertDayOff(db(), QStringLiteral("SCHDayOffGroups"), 2, 3, 1);
        // Teacher 2, Сидорова, does not work on Wednesday pair 2.
        insertDayOff(db(), QStringLiteral("SCHDayOffEmployees"), 2, 3, 2);
        // Hall 101 does not work on Wednesday pair 3.
        insertDayOff(db(), QStringLiteral("SCHDayOffAuditories"), 1, 3, 3);
        // With 203 busy here and 101 off, Wednesday pair 3 has no free lecture hall.
        lesson(3, 3, {3}, [](LessonSpec& s) { s.auditory = 3; });
        // 101 busy on Wednesday pair 4 leaves 203 as the first auditory offered.
        lesson(3, 4, {3}, [](LessonSpec& s) { s.auditory = 1; });
        // Thursday pair 1 with ИВТ-12 and Петров refuses a new lesson on both counts; the edit
        // case moves this lesson and must not collide with itself.
        edited = lesson(4, 1, {2}, [](LessonSpec& s) { s.teacher = 1; });
    }

    // The save of the lesson in a slot, as the editor makes it; a saved lesson is taken back.
    WriteOutcome saveAt(const LessonData& asked, int lessonId, int subGroup, int day, int pair, int auditory) {
        LessonData l = asked;
        l.slot.day = day;
        l.slot.pair = pair;
        l.auditory = auditory;
        LessonWriter writer(dm);
        // A new lesson is inserted under its first group; if the save succeeds it is removed, so
        // the next slot meets the same board.
        if (lessonId == 0) {
            const WriteOutcome out = writer.insert(l, l.groups.value(0), QString());
            if (out.kind == WriteOutcome::Saved)
                writer.remove(out.lessonId, l.slot);
            return out;
        }
        // An edit moves the lesson from its own slot to the tried one; a successful move is moved
        // back, and the check that this succeeds guards the slots tried later.
        const WriteOutcome out = writer.update(lessonId, l, subGroup, QString(), asked.slot);
        if (out.kind == WriteOutcome::Saved) {
            EXPECT_EQ(writer.update(lessonId, asked, subGroup, QString(), l.slot).kind, WriteOutcome::Saved);
        }
        return out;
    }

    int edited = 0;
};

struct Expect {
    int day, pair;
    QString reason;    // empty: fits
    QString auditory;  // the auditory offered first, when it fits
};

// `shape` adjusts the default lesson, `edit` makes the case update `edited` instead of inserting,
// and `expected` lists only the slots whose reason or auditory is checked; every other slot is
// still compared with the save.
struct Asked {
    const char* name;
    std::function<void(LessonData&)> shape;
    bool edit = false;
    QList<Expect> expected;
};

TEST_P(SlotFinder, EverySlotAgreesWithTheSave) {
    const QList<Asked> cases{
        {"every week, two groups, a lecture hall",
         [](LessonData& l) { l.groups = {1, 2}, l.teacher = 1, l.auditory = 1; },
         false,
         {{1, 1, "группа ИВТ-12 занята: Математический анализ, нечетная", {}},
          {1, 2, "группа ИВТ-12 занята: Математический анализ, каждая неделя", {}},
          {2, 1, "группа ИВТ-12 занята: Математический анализ, каждая неделя", {}},
          {2, 2, {}, "101"},
          {2, 3, "преподаватель Петров П.П. занят: Математический анализ, нечетная", {}},
          {3, 1, "группа ИВТ-12: нерабочее время", {}},
          {3, 3, "аудитория 101: нерабочее время, свободных аудиторий этого типа нет", {}},
          {3, 4, {}, "203"},
          {4, 1, "группа ИВТ-12 занята: Математический анализ, каждая неделя; преподаватель Петров П.П. занят: "
                 "Математический анализ, каждая неделя", {}},
          {5, 1, {}, "101"}}},
        {"even weeks 8 to 16, subgroup 2, with a second teacher",
         [](LessonData& l) { l.groups = {2}, l.parity = 2, l.subGroup = 2, l.begWeekKey = 8, l.endWeekKey = 16, l.teacher = 1, l.teacher2 = 2; },
         false,
         {{1, 1, {}, {}},
          {1, 2, "группа ИВТ-12 занята: Математический анализ, каждая неделя", {}},
          {1, 3, {}, {}},
          {2, 1, {}, {}},
          {2, 2, "преподаватель Сидорова А.И. занят: Математический анализ, каждая неделя", {}},
          {2, 3, {}, {}},
          {3, 2, "Сидорова А.И.: нерабочее время", {}}}},
        {"odd weeks, subgroup 1",
         [](LessonData& l) { l.groups = {2}, l.parity = 1, l.subGroup = 1; },
         false,
         {{1, 1, "группа ИВТ-12 занята: Математический анализ, нечетная", {}},
          {2, 1, "группа ИВТ-12 занята: Математический анализ, каждая неделя", {}},
          {2, 3, {}, {}}}},
        {"the edited lesson does not stand in its own way",
         [](LessonData& l) { l.groups = {2}, l.teacher = 1, l.slot.day = 4, l.slot.pair = 1; },
         true,
         {{4, 1, {}, {}}, {2, 3, "преподаватель Петров П.П. занят: Математический анализ, нечетная", {}}, {4, 2, {}, {}}}},
    };
    for (const Asked& c : cases) {
        SCOPED_TRACE(c.name);
        LessonData asked = lessonIn(1, 1, {});
        c.shape(asked);
        const int lessonId = c.edit ? edited : 0;
        const int subGroup = asked.subGroup;
        // The finder may use at most three statements however many slots it judges.
        dm.resetStatementCount();
        const QList<SlotOption> options = LessonSlotFinder(dm).find(asked, lessonId, subGroup);
        EXPECT_LE(dm.statementCount(), 3);
        // Every day and pair is returned, refused ones too: 6 days by 11 pairs gives 66 options.
        ASSERT_EQ(options.size(), 6 * 11);
        bool fitting = true;
        for (const SlotOption& o : options) {
            SCOPED_TRACE(QStringLiteral("day %1 pair %2").arg(o.day).arg(o.pair).toStdString());
            // Once a slot does not fit, no later slot may fit, so all fitting slots come first.
            EXPECT_TRUE(fitting || !o.fits) << "a fitting slot after one that does not fit";
            fitting = o.fits;
            // Only the edited lesson's own slot is flagged as current.
            EXPECT_EQ(o.current, c.edit && o.day == asked.slot.day && o.pair == asked.slot.pair);
            for (const Expect& e : c.expected)
                if (e.day == o.day && e.pair == o.pair) {
                    EXPECT_EQ(o.reason(), e.reason);
                    if (!e.auditory.isEmpty()) {
                        EXPECT_EQ(o.auditories.value(0).number, e.auditory);
                    }
                }
            // A fitting slot is saved with the first auditory the finder offers; a refused one
            // keeps the asked auditory, so the save meets the same obstacle.
            const int auditory = o.fits ? o.auditories.value(0).id : asked.auditory;
            const WriteOutcome out = saveAt(asked, lessonId, subGroup, o.day, o.pair, auditory);
            if (o.fits) {
                EXPECT_EQ(out.kind, WriteOutcome::Saved) << out.name.toStdString();
                continue;
            }
            // Only the first obstacle is compared with the save's outcome.
            const SlotObstacle& first = o.obstacles.first();
            switch (first.kind) {
            case conflicts::BusyGroup:
                // A cell already taken for the group is matched to the first asked group;
                // otherwise the save names the busy group by index.
                if (out.kind == WriteOutcome::CellTaken) {
                    EXPECT_EQ(first.id, asked.groups.value(0));
                } else {
                    EXPECT_EQ(out.kind, WriteOutcome::GroupBusy);
                    EXPECT_EQ(asked.groups.value(out.groupIndex), first.id);
                }
                break;
            case conflicts::BusyTeacher:
            case conflicts::BusyAuditory:
                EXPECT_EQ(out.kind, WriteOutcome::ObjectsBusy);
                // The save names the busy objects as one comma-separated text, so the obstacle's
                // name must be one of its parts.
                EXPECT_TRUE(out.name.split(QStringLiteral(", ")).contains(first.name)) << out.name.toStdString();
                break;
            case conflicts::OffGroup:
                EXPECT_EQ(out.kind, WriteOutcome::GroupNotWorking);
                break;
            // The remaining obstacle kinds are non-working teachers or auditories, which the save
            // reports by name.
            default:
                EXPECT_EQ(out.kind, WriteOutcome::ObjectNotWorking);
                EXPECT_TRUE(out.name.split(QStringLiteral(", ")).contains(first.name)) << out.name.toStdString();
            }
        }
    }
}

TEST_P(SlotFinder, RanksTheSlotsThatCloseAGapFirst) {
    // ИВТ-11 has the first and third pair on Friday: the second closes the gap, the fifth opens one.
    for (const int pair : {1, 3}) {
        LessonSpec s;
        s.day = 5;
        s.pair = pair;
        insertLesson(db(), s);
    }
    LessonData asked = lessonIn(1, 1, {1});
    const QList<SlotOption> options = LessonSlotFinder(dm).find(asked, 0, 0);
    ASSERT_FALSE(options.isEmpty());
    // Lessons on pairs 1 and 3 leave pair 2 as a gap, so filling it lowers the group's gaps by one
    // and ranks it first.
    EXPECT_EQ(std::make_pair(options.first().day, options.first().pair), std::make_pair(5, 2));
    EXPECT_EQ(options.first().groupGaps, -1);
    for (const SlotOption& o : options)
        if (o.day == 5 && o.pair == 5) {
            // Pair 5 after pair 3 leaves pair 4 empty, adding one gap.
            EXPECT_EQ(o.groupGaps, 1);
        }
}

// The slot choice window applies the given place with its first free auditory.
void scriptSlotChoice(ScriptedInteraction& ui, int day, int pair) {
    // The script runs when the window of that name is shown modally.
    ui.dialogScripts[QStringLiteral("TformSlotChoice")] = [day, pair](ModalDialog& d) {
        auto& w = static_cast<TformSlotChoice&>(d);
        w.FormShow();
        // Selects the row of the wanted day and pair before applying.
        for (int i = 0; i < w.places.size(); ++i)
            if (w.places.at(i).day == day && w.places.at(i).pair == pair)
                w.gridSlotsClick(i);
        w.cmdApplyClick();
        // If applying did not close the window, the dialog counts as cancelled.
        return w.closed() ? w.ModalResult : mrCancel;
    };
}

struct Flow {
    const char* name;
    int day, pair;  // the board's cell
    QString refusal;  // the save's refusal that offers the search (empty: the editor's button)
    int toDay, toPair;
    QString movedTo;  // what the editor says of a move
};

TEST_P(SlotFinder, TheEditorTakesTheAppliedPlaceAndTheSaveWritesItThere) {
    // ИВТ-11's own lesson to move, and a slot that does not work for the group.
    LessonSpec own;
    own.day = 5, own.pair = 5, own.teacher = 1;
    const int ownId = insertLesson(db(), own);
    // ИВТ-11 does not work on Monday pair 1, so a new lesson saved there is refused with the
    // search button offered.
    insertDayOff(db(), QStringLiteral("SCHDayOffGroups"), 1, 1, 1);
    const QList<Flow> flows{
        {"a new lesson, from the editor's button", 1, 2, {}, 2, 2, {}},
        {"a new lesson refused in a non-working slot", 1, 1,
         QStringLiteral("Выбранный день недели и пара указаны для группы ИВТ-11\r\n как неучебный!!"), 1, 3, {}},
        {"the cell's lesson, from the board's menu", 5, 5, {}, 6, 2, QStringLiteral("Перенос: Суббота, 2 пара")},
    };
    TformSchedule& b = openBoard();
    for (const Flow& f : flows) {
        SCOPED_TRACE(f.name);
        ui.clear();
        focus(f.day, f.pair);
        scriptSlotChoice(ui, f.toDay, f.toPair);
        // Only the flow that moves the cell's own lesson has a move text to show.
        const bool edit = !f.movedTo.isEmpty();
        scriptEditor(ui, [&](TformSCHEDULESetSchedule& e) {
            if (!edit) {
                ASSERT_TRUE(choose(e.cbSubject, QStringLiteral("Математический анализ")));
                e.cbSubjectClick();
                ASSERT_TRUE(choose(e.cbStudyType, QStringLiteral("лекция")));
                ctx->PickedAuditoryID = ids.auditory1;
                ctx->PickedAuditoryName = QStringLiteral("101");
                if (f.refusal.isEmpty()) {
                    e.cmdFindSlotClick();
                } else {
                    // Answering with the extra button opens the slot search from the refusal.
                    ui.answers = {MsgResult::Extra};
                    e.cmdOKClick();
                    ASSERT_EQ(ui.shown.size(), 1);
                    EXPECT_EQ(ui.shown.first().text, f.refusal);
                    EXPECT_EQ(ui.shown.first().extraButton, QStringLiteral("Подобрать время..."));
                }
                // The editor's day and pair boxes are zero-based, so the applied place shows as
                // their indexes plus one.
                EXPECT_EQ(std::make_pair(e.cbWeekDay.index + 1, e.cbPairNumber.index + 1), std::make_pair(f.toDay, f.toPair));
            } else {
                EXPECT_EQ(e.LabelMovedTo, f.movedTo);
            }
            // New lessons keep the picked hall 101; the moved lesson is opened with no auditory
            // name.
            EXPECT_EQ(e.EditAuditoryName, edit ? QString() : QStringLiteral("101"));
            e.cmdOKClick();
        });
        // The moved lesson starts from the board's find-slot action, new lessons from the add
        // action.
        if (edit)
            b.ActionFindSlotExecute();
        else
            b.ActionAddExecute();
        EXPECT_EQ(ui.takeDialogsShown(), (QStringList{kLessonEditor, QStringLiteral("TformSlotChoice")}));
        QSqlQuery& q = exec(db(), QStringLiteral("SELECT s.ID, s.AuditoryID FROM SCHSchedule s JOIN SCHScheduleGroups sg "
                                                "ON sg.ScheduleID = s.ID AND sg.GroupID = 1 AND sg.WeekDayID = ? "
                                                "AND sg.PairNumber = ?"),
                            {f.toDay, f.toPair});
        ASSERT_TRUE(q.next()) << "nothing was saved in the applied place";
        if (edit) {
            EXPECT_EQ(q.value(0).toInt(), ownId);
            // The result is finished before the next statement is run on the database.
            q.finish();
            // The newest history row of the moved lesson records an edit rather than a new lesson.
            EXPECT_EQ(scalar(db(), QStringLiteral("SELECT Kind FROM SCHScheduleHistory WHERE ScheduleID = ? ORDER BY ID DESC"),
                             {ownId}).toInt(), int(HistoryKind::Edited));
        } else {
            EXPECT_EQ(q.value(1).toInt(), ids.auditory1);
            q.finish();
        }
    }
}

TT_INSTANTIATE_ON_BOTH_ENGINES(SlotFinder);

}  // namespace
}  // namespace tt::test
