#include "frmSCHEDULESetSchedule.h"

#include "LessonInCell.h"
#include "LessonWriter.h"
#include "frmSlotChoice.h"
#include "base/ScheduleCodes.h"
#include "pickers/frmSelectAuditory.h"
#include "pickers/frmSelectEmployee.h"
#include "pickers/frmSelectGroup.h"
#include "shell/DataMod.h"
#include "shell/UnitCommon.h"


namespace tt {

namespace {

const QString kNotice = QStringLiteral("Уведомление");
const QString kChooseSubject = QStringLiteral("Выберите дисциплину !!!");
const QString kFindSlot = QStringLiteral("Подобрать время...");

// A picker lives for one question; what it picked is in the context when it has gone.
template <class Picker>
bool showPicker(AppContext& ctx) {
    Picker picker(ctx);
    return ctx.ui.showModal(picker) == mrOk;
}

}  // namespace

TformSCHEDULESetSchedule::TformSCHEDULESetSchedule(AppContext& ctx)
    : ctx_(ctx), cellLessons_(ctx.DM, QStringLiteral("cellLessons")) {
    cbWeekDay.items = {QStringLiteral("Понедельник"), QStringLiteral("Вторник"), QStringLiteral("Среда"),
                       QStringLiteral("Четверг"),     QStringLiteral("Пятница"), QStringLiteral("Суббота")};
    for (int p = 1; p <= 6; ++p)
        cbPairNumber.items << QString::number(p);
    DBLookupComboBox1 = {&ctx.DM.ADOQ_beg_nedeli, QStringLiteral("id_nedel_shedule"), QStringLiteral("num_nedeli"), {}};
    DBLookupComboBox2 = {&ctx.DM.ADOQ_end_nedeli, QStringLiteral("id_nedel_shedule"), QStringLiteral("num_nedeli"), {}};
    DBLookupComboBox3 = {&ctx.DM.ADOQ_V_time, QStringLiteral("id_time"), QStringLiteral("Time_"), {}};
}

LessonBoard& TformSCHEDULESetSchedule::board() const { return openLessonBoard(ctx_); }

QString TformSCHEDULESetSchedule::chosenParityCode() const {
    return cbEveryWeek.chosen() ? strEveryWeekIDs.value(cbEveryWeek.index) : QString();
}

QString TformSCHEDULESetSchedule::chosenKafedraID() const {
    return cbSubject.chosen() ? strKafedraIDs.value(cbSubject.index) : QString();
}

std::optional<int> TformSCHEDULESetSchedule::firstWeekKey() const {
    return DBLookupComboBox1.chosen() ? DBLookupComboBox1.key : std::nullopt;
}

std::optional<int> TformSCHEDULESetSchedule::lastWeekKey() const {
    return DBLookupComboBox2.chosen() ? DBLookupComboBox2.key : std::nullopt;
}

// ---------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------

void TformSCHEDULESetSchedule::FormCreate() {
    TDM& dm = ctx_.DM;
    // The teaching weeks are fixed for the whole timetable: they are read once for each opening
    // of the board (which closes them), not for every lesson. The last-week list holds the
    // first-week list's rows in the opposite order.
    if (!dm.ADOQ_beg_nedeli.isOpen() || !dm.ADOQ_end_nedeli.isOpen()) {
        dm.ADOQ_beg_nedeli.setSql(
            QStringLiteral("SELECT id_nedel_shedule, num_nedeli FROM nedeli_shedule ORDER BY num_nedeli"));
        dm.ADOQ_beg_nedeli.open();
        QList<QueryObject::Row> descending;
        for (int i = dm.ADOQ_beg_nedeli.recordCount() - 1; i >= 0; --i)
            descending << QueryObject::Row{dm.ADOQ_beg_nedeli.value(i, QStringLiteral("id_nedel_shedule")),
                                           dm.ADOQ_beg_nedeli.value(i, QStringLiteral("num_nedeli"))};
        dm.ADOQ_end_nedeli.openWith({QStringLiteral("id_nedel_shedule"), QStringLiteral("num_nedeli")}, descending);
    }
    if (!dm.ADOQ_V_time.isOpen())
        dm.ADOQ_V_time.open();
}

void TformSCHEDULESetSchedule::FormShow() {
    LessonBoard& b = board();
    PairN = b.focusedPair();
    WeekDay = b.focusedDay();
    cbWeekDay.index = WeekDay >= 1 && WeekDay <= 6 ? WeekDay - 1 : -1;
    cbPairNumber.index = PairN >= 1 && PairN <= 6 ? PairN - 1 : -1;

    ctx_.PickedEmployeeID = 0;
    ctx_.PickedEmployeeName.clear();
    ctx_.PickedEmployee2ID = 0;
    ctx_.PickedEmployee2Name.clear();
    ctx_.PickedAuditoryID = 0;
    ctx_.PickedAuditoryName.clear();

    LoadSubjects();
    LoadStudyTypes();
    FillEveryWeekList();

    if (Tag == kAdd || Tag == kPaste) {
        Caption = QStringLiteral("Добавление: Занятие");
        setBoardGroupAsFirst();
        setWeeksFrom(b.boardLessons(), false);
        // A pasted lesson keeps the copied lesson's teaching weeks and time.
        if (Tag == kPaste)
            FillFromCopiedLesson();
    } else {
        // The chosen lesson's weeks and time came with its other fields.
        Caption = QStringLiteral("Редактирование: Занятие");
        slotChoiceVisible = false;
    }
    rememberShownChoices();
    if (findSlotOnShow)
        cmdFindSlotClick();
}

QString TformSCHEDULESetSchedule::choicesFingerprint() const {
    auto key = [](const LookupList& l) { return l.key ? QString::number(*l.key) : QStringLiteral("-"); };
    return QStringList{QString::number(cbWeekDay.index), QString::number(cbPairNumber.index),
                       QString::number(cbEveryWeek.index), QString::number(cbSubGroup.index),
                       QString::number(cbSubject.index), QString::number(cbStudyType.index), key(DBLookupComboBox1),
                       key(DBLookupComboBox2), key(DBLookupComboBox3), cxDateEdit1.toString(Qt::ISODate),
                       QString::number(ctx_.PickedEmployeeID), QString::number(ctx_.PickedEmployee2ID),
                       QString::number(ctx_.PickedAuditoryID), strJointGroupIDs.join(QLatin1Char(',')),
                       QString::number(movedDay_), QString::number(movedPair_)}
        .join(QLatin1Char('|'));
}

void TformSCHEDULESetSchedule::setWeeksFrom(const QueryObject& row, bool withTime) {
    auto keyOf = [](const LookupList& list, const QVariant& weekNumber) -> std::optional<int> {
        if (weekNumber.isNull())
            return std::nullopt;
        for (int i = 0; i < list.source->recordCount(); ++i)
            if (list.source->value(i, QStringLiteral("num_nedeli")).toInt() == weekNumber.toInt())
                return list.source->value(i, QStringLiteral("id_nedel_shedule")).toInt();
        return std::nullopt;
    };
    DBLookupComboBox1.key = keyOf(DBLookupComboBox1, row.value(QStringLiteral("beg_nedeli")));
    DBLookupComboBox2.key = keyOf(DBLookupComboBox2, row.value(QStringLiteral("end_nedeli")));
    if (withTime) {
        const QVariant time = row.value(QStringLiteral("id_time"));
        DBLookupComboBox3.key = time.isNull() ? std::nullopt : std::optional<int>(time.toInt());
    }
}

bool TformSCHEDULESetSchedule::weekRangeIsBackwards() const {
    // Unset lists are saved as the keys 1 and 16; compare what will be written, by week number.
    const QueryObject& weeks = *DBLookupComboBox1.source;
    auto numberOf = [&](int key) -> std::optional<int> {
        for (int i = 0; i < weeks.recordCount(); ++i)
            if (weeks.value(i, QStringLiteral("id_nedel_shedule")).toInt() == key)
                return weeks.value(i, QStringLiteral("num_nedeli")).toInt();
        return std::nullopt;
    };
    const std::optional<int> first = numberOf(DBLookupComboBox1.key.value_or(1));
    const std::optional<int> last = numberOf(DBLookupComboBox2.key.value_or(16));
    return first && last && *first > *last;
}

void TformSCHEDULESetSchedule::LoadSubjects() {
    cbSubject.clear();
    strSubjectIDs.clear();
    strSubjectShortNames.clear();
    strKafedraIDs.clear();
    strKafedraNames.clear();
    LabelSubjectShortName.clear();
    LessonBoard& b = board();
    const int group = b.groupId().toInt();
    const int year = b.academicYearId().toInt();
    // The group's speciality and its semester number (twice its course, one less in autumn) are
    // looked up by the statement itself, once: one round trip instead of three.
    const QString groupPlan = QStringLiteral("WITH p AS (SELECT COALESCE((%1), 0) AS speciality, 2 * COALESCE((%2), 0) - ? AS semester) ")
                                  .arg(LessonBoard::specialityOfGroupSql(), LessonBoard::courseOfGroupSql());
    const int autumnShift = b.semesterShift();
    // Only what the lists below show: every other column of the plan is one more text per row to
    // convert, and one more join the database cannot leave out.
    const QString columns = QStringLiteral("id_discipline, disciplineName, SubjectShortName, id_kafedra, kafedraName, sort");
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(groupPlan + QStringLiteral("SELECT %1 FROM SCHStudyPlanList_a, p WHERE id_a_year = ? AND id_speciality = p.speciality "
                                        "AND id_semester = p.semester UNION ALL SELECT %1 FROM SCHStudyPlanList_b, p "
                                        "WHERE id_speciality = p.speciality "
                                        "UNION ALL SELECT %1 FROM V_SCHSchedule_discp_pasp ORDER BY sort, disciplineName")
                             .arg(columns),
             {group, year, group, autumnShift, year});
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        cbSubject.items << q.text(QStringLiteral("disciplineName"));
        strSubjectIDs << q.text(QStringLiteral("id_discipline"));
        strSubjectShortNames << q.text(QStringLiteral("SubjectShortName"));
        strKafedraIDs << q.text(QStringLiteral("id_kafedra"));
        strKafedraNames << q.text(QStringLiteral("kafedraName"));
    }
    q.close();
}

void TformSCHEDULESetSchedule::LoadStudyTypes() {
    cbStudyType.clear();
    strStudyTypeIDs.clear();
    // Fixed for the whole timetable: read once for each opening of the board, which closes it.
    QueryObject& q = ctx_.DM.ADOQ_StudyType;
    if (!q.isOpen())
        q.open();
    for (int i = 0; i < q.recordCount(); ++i) {
        cbStudyType.items << q.value(i, QStringLiteral("StudyTypeName_Full")).toString();
        strStudyTypeIDs << q.value(i, QStringLiteral("ID")).toString();
    }
}

void TformSCHEDULESetSchedule::FillEveryWeekList() {
    cbEveryWeek.clear();
    strEveryWeekIDs.clear();
    auto add = [&](const QString& text, const QString& code) {
        cbEveryWeek.items << text;
        strEveryWeekIDs << code;
    };
    LessonBoard& b = board();
    if (Tag == kAdd || Tag == kPaste) {
        switch (b.IsScheduleCellFull(WeekDay, PairN)) {
        case codes::kCellEmpty:
            add(QStringLiteral("каждая"), QStringLiteral("0"));
            add(QStringLiteral("нечетная"), QStringLiteral("1"));
            add(QStringLiteral("четная"), QStringLiteral("2"));
            break;
        case codes::kCellOdd:
            add(QStringLiteral("четная"), QStringLiteral("2"));
            break;
        case codes::kCellEven:
            add(QStringLiteral("нечетная"), QStringLiteral("1"));
            break;
        case codes::kCellEveryWeek:
            add(QStringLiteral("каждая"), QStringLiteral("0"));
            break;
        default:
            break;
        }
    } else {
        readCellLessons();
        bool has[3] = {false, false, false};
        for (int i = 0; i < cellLessons_.recordCount(); ++i) {
            const int parity = cellLessons_.value(i, QStringLiteral("EveryWeek")).toInt();
            if (parity >= 0 && parity <= 2)
                has[parity] = true;
        }
        fillParities(has[codes::kOddWeeks], has[codes::kEvenWeeks], has[codes::kEveryWeek], cbEveryWeek, strEveryWeekIDs);
    }
    if (!cbEveryWeek.items.isEmpty()) {
        cbEveryWeek.index = 0;
        if (Tag == kEdit)
            FillSubGroupList();  // from the rows just read
        else
            cbEveryWeekClick();
    }
}

void TformSCHEDULESetSchedule::readCellLessons() {
    const LessonBoard& b = board();
    cellLessons_.close();
    // One row per lesson of the board's group in the cell and stream group of that lesson: the
    // lessons are found by the board's group's rows of that slot (their own index), and the names
    // shown are those the board's list shows (SCHScheduleList), joined here only for these rows.
    cellLessons_.setSql(QStringLiteral("SELECT s.ID, s.SubGroup, s.EveryWeek, s.SubjectID, s.StudyTypeID, s.EmployeeID, "
                                       "COALESCE(t1.FullFIO, '') AS FullFIO, s.EmployeeID2, COALESCE(t2.FIO, '') AS FIO2, "
                                       "s.AuditoryID, COALESCE(a.number, '') AS AuditoryName, wb.num_nedeli AS beg_nedeli, "
                                       "we.num_nedeli AS end_nedeli, s.id_time, s.Sh_Date AS Date, sg.GroupID AS StreamGroupID, "
                                       "COALESCE(g.p20, '') AS StreamGroupName, COALESCE(a.note, '') AS AuditoryNote "
                                       "FROM SCHScheduleGroups c JOIN SCHSchedule s ON s.ID = c.ScheduleID "
                                       "JOIN SCHScheduleGroups sg ON sg.ScheduleID = s.ID "
                                       "LEFT JOIN \"group\" g ON g.id_group = sg.GroupID "
                                       "LEFT JOIN SCHTeacherName t1 ON t1.id_teacher = s.EmployeeID "
                                       "LEFT JOIN SCHTeacherName t2 ON t2.id_teacher = s.EmployeeID2 "
                                       "LEFT JOIN Auditoriums a ON a.id_auditorium = s.AuditoryID "
                                       "LEFT JOIN nedeli_shedule wb ON wb.id_nedel_shedule = s.beg_nedeli "
                                       "LEFT JOIN nedeli_shedule we ON we.id_nedel_shedule = s.end_nedeli "
                                       "WHERE c.GroupID = ? AND c.AcadYearID = ? AND c.IsSemestrAutumn = ? AND c.WeekDayID = ? "
                                       "AND c.PairNumber = ? ORDER BY s.SubGroup, s.ID, StreamGroupName"),
                        {b.groupId().toInt(), b.academicYearId().toInt(), b.semesterFlag(), WeekDay, PairN});
    cellLessons_.open();
}

void TformSCHEDULESetSchedule::cbEveryWeekClick() {
    if (Tag == kEdit) {
        // The clerk chose another parity: list the cell's lessons as they are now.
        readCellLessons();
        FillSubGroupList();
        return;
    }
    cbSubGroup.clear();
    cbSubGroup.items << codes::subGroupText(codes::kWholeGroup);
    for (int s = 1; s <= 9; ++s)
        cbSubGroup.items << QString::number(s);
    cbSubGroup.index = 0;
}

// The lessons of the chosen parity among the cell's rows, by subgroup; the first is loaded.
void TformSCHEDULESetSchedule::FillSubGroupList() {
    cbSubGroup.clear();
    strScheduleIDs.clear();
    if (!cbEveryWeek.chosen())
        return;
    const int parity = chosenParityCode().toInt();
    for (int i = 0; i < cellLessons_.recordCount(); ++i) {
        const QString id = cellLessons_.value(i, QStringLiteral("ID")).toString();
        if (cellLessons_.value(i, QStringLiteral("EveryWeek")).toInt() != parity || strScheduleIDs.contains(id))
            continue;
        strScheduleIDs << id;
        cbSubGroup.items << codes::subGroupText(cellLessons_.value(i, QStringLiteral("SubGroup")).toInt());
    }
    if (!cbSubGroup.items.isEmpty()) {
        cbSubGroup.index = 0;
        showChosenLesson();
    }
}

void TformSCHEDULESetSchedule::chooseSubject(const QString& subjectId) {
    const int at = int(strSubjectIDs.indexOf(subjectId));
    if (at < 0)
        return;
    cbSubject.index = at;
    LabelSubjectShortName = strSubjectShortNames.value(at);
    Label5 = strKafedraNames.value(at);
}

void TformSCHEDULESetSchedule::chooseStudyType(const QString& studyTypeId) {
    const int at = int(strStudyTypeIDs.indexOf(studyTypeId));
    if (at >= 0)
        cbStudyType.index = at;
}

// Teachers, auditory, subject and kind of lesson from a lesson row.
void TformSCHEDULESetSchedule::loadLessonFields(const QueryObject& row, bool editMode) {
    ctx_.PickedEmployeeID = row.integer(QStringLiteral("EmployeeID"));
    ctx_.PickedEmployeeName = row.text(QStringLiteral("FullFIO"));
    EditEmployeeFIO = ctx_.PickedEmployeeName;
    if (editMode) {
        const QVariant date = row.value(QStringLiteral("Date"));
        cxDateEdit1 = date.isNull() ? QDate() : QDateTime::fromString(date.toString().left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                                                                      QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                    .date();
        if (!date.isNull() && !cxDateEdit1.isValid())
            cxDateEdit1 = date.toDate();
    }
    ctx_.PickedEmployee2ID = row.integer(QStringLiteral("EmployeeID2"));
    ctx_.PickedEmployee2Name = row.text(QStringLiteral("FIO2"));
    Edit2 = ctx_.PickedEmployee2Name;
    const int auditory = row.integer(QStringLiteral("AuditoryID"));
    if (auditory != 0) {
        ctx_.PickedAuditoryID = auditory;
        ctx_.PickedAuditoryName = row.text(QStringLiteral("AuditoryName"));
        EditAuditoryName = ctx_.PickedAuditoryName;
    } else if (editMode) {
        ctx_.PickedAuditoryID = 0;
        ctx_.PickedAuditoryName.clear();
        EditAuditoryName.clear();
    }
    chooseSubject(row.text(QStringLiteral("SubjectID")));
    chooseStudyType(row.text(QStringLiteral("StudyTypeID")));
}

void TformSCHEDULESetSchedule::cbSubGroupClick() {
    if (Tag != kEdit || !cbEveryWeek.chosen() || !cbSubGroup.chosen())
        return;
    // The clerk chose another lesson: read it as it is now.
    readCellLessons();
    showChosenLesson();
}

// Every field of the chosen lesson, its weeks and time included, so that saving it unchanged
// writes back what it holds. A lesson deleted meanwhile leaves the fields as they were.
void TformSCHEDULESetSchedule::showChosenLesson() {
    if (Tag != kEdit || !cbEveryWeek.chosen() || !cbSubGroup.chosen())
        return;
    movedDay_ = movedPair_ = 0;
    LabelMovedTo.clear();
    if (cellLessons_.locate(QStringLiteral("ID"), strScheduleIDs.value(cbSubGroup.index))) {
        loadLessonFields(cellLessons_, true);
        setWeeksFrom(cellLessons_, true);
        LabelAuditoryType = QStringLiteral("Тип: ");
        if (ctx_.PickedAuditoryID != 0)
            LabelAuditoryType += cellLessons_.text(QStringLiteral("AuditoryNote"));
    }
    FillJointGroups();
    rememberShownChoices();
}

void TformSCHEDULESetSchedule::FillFromCopiedLesson() {
    LessonBoard& b = board();
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT * FROM SCHScheduleList WHERE AcadYearID = ? AND IsSemestrAutumn = ? AND WeekDayID = ? "
                            "AND PairNumber = ? AND EveryWeek = ? AND GroupID = ? ORDER BY SubGroup"),
             {b.academicYearId().toInt(), b.semesterFlag(), b.copiedWeekDay(), b.copiedPairNumber(), b.copiedEveryWeek(),
              b.groupId().toInt()});
    q.open();
    if (q.isEmpty()) {
        q.close();
        return;
    }
    setWeeksFrom(q, true);
    const int parityAt = int(strEveryWeekIDs.indexOf(QString::number(b.copiedEveryWeek())));
    if (parityAt >= 0)
        cbEveryWeek.index = parityAt;
    const int subGroup = q.integer(QStringLiteral("SubGroup"));
    if (subGroup >= 0 && subGroup <= 4 && subGroup < cbSubGroup.items.size())
        cbSubGroup.index = subGroup;
    const int lessonId = q.integer(QStringLiteral("ID"));
    loadLessonFields(q, false);
    q.close();
    // The board's group stays first (and cannot be removed); the copied lesson's other groups follow by name.
    setBoardGroupAsFirst();
    replaceJointGroups(QStringLiteral("SELECT COALESCE(g.id_group, 0) AS id_group, COALESCE(g.p20, '') AS p20 "
                                      "FROM SCHScheduleGroups sg LEFT OUTER JOIN SCHGroupList g ON g.id_group = sg.GroupID "
                                      "WHERE sg.ScheduleID = ? AND sg.GroupID <> ? ORDER BY p20"),
                       {lessonId, board().groupId().toInt()});
}

void TformSCHEDULESetSchedule::ShowAuditoryType() {
    if (ctx_.PickedAuditoryID == 0) {
        LabelAuditoryType = QStringLiteral("Тип: ");
        return;
    }
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(QStringLiteral("SELECT COALESCE(a.note, '') AS note FROM Auditoriums a WHERE a.id_auditorium = ?"),
             {ctx_.PickedAuditoryID});
    q.open();
    if (!q.isEmpty())
        LabelAuditoryType = QStringLiteral("Тип: ") + q.text(QStringLiteral("note"));
    q.close();
}

void TformSCHEDULESetSchedule::cbWeekDayClick() {
    WeekDay = cbWeekDay.index + 1;
    FillEveryWeekList();
}

void TformSCHEDULESetSchedule::cbPairNumberClick() {
    PairN = cbPairNumber.index + 1;
    FillEveryWeekList();
}

void TformSCHEDULESetSchedule::cbSubjectClick() {
    if (!cbSubject.chosen())
        return;
    LabelSubjectShortName = strSubjectShortNames.value(cbSubject.index);
    Label5 = strKafedraNames.value(cbSubject.index);
}

void TformSCHEDULESetSchedule::cmdSelectEmployeeClick() {
    if (!DBLookupComboBox1.chosen() && !DBLookupComboBox2.chosen()) {
        ctx_.ui.notice(QStringLiteral("Выберите продолжительность недели!!!"), kNotice);
        DBLookupComboBox1.key = 1;
        DBLookupComboBox2.key = 16;
    }
    if (!cbSubject.chosen()) {
        ctx_.ui.notice(kChooseSubject, kNotice);
        return;
    }
    if (showPicker<TformSelectEmployee>(ctx_)) {
        // The picker sets the first or the second teacher; both boxes show what is set now.
        EditEmployeeFIO = ctx_.PickedEmployeeName;
        Edit2 = ctx_.PickedEmployee2Name;
    }
}

void TformSCHEDULESetSchedule::cxButton2Click() {
    if (!cbSubject.chosen()) {
        ctx_.ui.notice(kChooseSubject, kNotice);
        return;
    }
    if (showPicker<TformSelectEmployee>(ctx_)) {
        Edit2 = ctx_.PickedEmployee2Name;
        EditEmployeeFIO = ctx_.PickedEmployeeName;
    }
}

void TformSCHEDULESetSchedule::cmdClearEmployeeClick() {
    ctx_.PickedEmployeeID = 0;
    ctx_.PickedEmployeeName.clear();
    EditEmployeeFIO.clear();
}

void TformSCHEDULESetSchedule::cxButton3Click() {
    ctx_.PickedEmployee2ID = 0;
    ctx_.PickedEmployee2Name.clear();
    Edit2.clear();
}

void TformSCHEDULESetSchedule::cmdSelectAuditoryClick() {
    if (showPicker<TformSelectAuditory>(ctx_)) {
        EditAuditoryName = ctx_.PickedAuditoryName;
        ShowAuditoryType();
    }
}

void TformSCHEDULESetSchedule::cmdClearAuditoryClick() {
    ctx_.PickedAuditoryID = 0;
    ctx_.PickedAuditoryName.clear();
    EditAuditoryName.clear();
    LabelAuditoryType = QStringLiteral("Тип: ");
}

void TformSCHEDULESetSchedule::RzBitBtn1Click() {
    // The plan of the board's group; a subject taken from it becomes the lesson's subject.
    TForm5 viewer(ctx_);
    viewer.startAt(planViewerStart(board()));
    viewer.cmdSelectVisible = true;
    if (ctx_.ui.showModal(viewer) != mrOk || viewer.PickedDisciplineID == 0)
        return;
    const QString subject = QString::number(viewer.PickedDisciplineID);
    const QString kafedra = QString::number(viewer.PickedKafedraID);
    int at = -1;
    for (int i = 0; i < strSubjectIDs.size() && at < 0; ++i)
        if (strSubjectIDs.at(i) == subject && strKafedraIDs.value(i) == kafedra)
            at = i;
    if (at < 0)
        at = int(strSubjectIDs.indexOf(subject));
    if (at < 0) {
        ctx_.ShowInfoMessage(QStringLiteral("Дисциплины \"") + viewer.PickedDisciplineName +
                             QStringLiteral("\" нет в списке дисциплин занятия."));
        return;
    }
    cbSubject.index = at;
    cbSubjectClick();
}

// ---------------------------------------------------------------------------
// Stream groups
// ---------------------------------------------------------------------------

void TformSCHEDULESetSchedule::setBoardGroupAsFirst() {
    lbJointGroups = {board().groupName()};
    strJointGroupIDs = {board().groupId()};
    lbJointGroupsIndex = 0;
}

void TformSCHEDULESetSchedule::replaceJointGroups(const QString& sql, const QVariantList& values) {
    QueryObject& q = ctx_.DM.ADOQTemp;
    q.close();
    q.setSql(sql, values);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        strJointGroupIDs << q.text(QStringLiteral("id_group"));
        lbJointGroups << q.text(QStringLiteral("p20"));
    }
    q.close();
    if (!lbJointGroups.isEmpty())
        lbJointGroupsIndex = 0;
}

// The board's group first, then the chosen lesson's other stream groups by name, from the cell's rows.
void TformSCHEDULESetSchedule::FillJointGroups() {
    lbJointGroups.clear();
    strJointGroupIDs.clear();
    lbJointGroupsIndex = -1;
    if (!cbSubGroup.chosen())
        return;
    setBoardGroupAsFirst();
    const QString lessonId = strScheduleIDs.value(cbSubGroup.index);
    const QString boardGroup = board().groupId();
    for (int i = 0; i < cellLessons_.recordCount(); ++i) {
        const QString group = cellLessons_.value(i, QStringLiteral("StreamGroupID")).toString();
        if (cellLessons_.value(i, QStringLiteral("ID")).toString() != lessonId || group == boardGroup)
            continue;
        strJointGroupIDs << group;
        lbJointGroups << cellLessons_.value(i, QStringLiteral("StreamGroupName")).toString();
    }
}

void TformSCHEDULESetSchedule::cmdSelectGroupsClick() {
    if (lbJointGroups.size() >= kMaxJointGroups) {
        ctx_.ShowInfoMessage(QStringLiteral("Количество поточных групп не должно быть больше 30!"));
        return;
    }
    ctx_.GroupPickerFacultyID = board().facultyId();
    TformSelectGroup picker(ctx_);
    picker.valAcadYearID = board().academicYearId();
    if (ctx_.ui.showModal(picker) != mrOk)
        return;
    strJointGroupIDs << ctx_.PickedGroupID;
    lbJointGroups << ctx_.PickedGroupName;
}

void TformSCHEDULESetSchedule::cmdDeleteGroupsClick() {
    if (lbJointGroups.isEmpty() || lbJointGroupsIndex < 0 || lbJointGroupsIndex >= lbJointGroups.size())
        return;
    if (lbJointGroupsIndex == 0) {
        ctx_.ShowInfoMessage(QStringLiteral("Нельзя удалить первую в списке группу!"));
        return;
    }
    if (!ctx_.ui.confirmYesNo(QStringLiteral("Удалить выделенную группу из списка?")))
        return;
    lbJointGroups.removeAt(lbJointGroupsIndex);
    strJointGroupIDs.removeAt(lbJointGroupsIndex);
    lbJointGroupsIndex = 0;
}

bool TformSCHEDULESetSchedule::HasDuplicateGroups() const {
    for (int i = 0; i < strJointGroupIDs.size(); ++i)
        for (int j = i + 1; j < strJointGroupIDs.size(); ++j)
            if (strJointGroupIDs.at(i) == strJointGroupIDs.at(j))
                return true;
    return false;
}

// ---------------------------------------------------------------------------
// Saving
// ---------------------------------------------------------------------------

LessonData TformSCHEDULESetSchedule::lessonData(int parity, int subGroup) const {
    const LessonBoard& b = board();
    LessonData l;
    l.slot = {b.academicYearId().toLongLong(), b.semesterFlag(), movedDay_ != 0 ? movedDay_ : WeekDay,
              movedDay_ != 0 ? movedPair_ : PairN};
    l.subGroup = subGroup;
    l.parity = parity;
    l.studyType = strStudyTypeIDs.value(cbStudyType.index).toInt();
    l.subject = strSubjectIDs.value(cbSubject.index).toInt();
    l.kafedra = strKafedraIDs.value(cbSubject.index).toInt();
    l.teacher = ctx_.PickedEmployeeID;
    l.teacher2 = ctx_.PickedEmployee2ID;
    l.auditory = ctx_.PickedAuditoryID;
    if (DBLookupComboBox1.chosen())
        l.begWeekKey = *DBLookupComboBox1.key;
    if (DBLookupComboBox2.chosen())
        l.endWeekKey = *DBLookupComboBox2.key;
    if (DBLookupComboBox3.chosen())
        l.timeKey = *DBLookupComboBox3.key;
    l.date = cxDateEdit1;
    l.user = ctx_.CurrentUserId;
    for (const QString& g : strJointGroupIDs)
        l.groups << g.toLongLong();
    return l;
}

// The lesson that holds the chosen auditory at the time of the new lesson: the same slot, an
// overlapping week parity and overlapping teaching weeks, as the save's own check counts them.
QString TformSCHEDULESetSchedule::disciplineInAuditory(const LessonData& lesson) {
    QueryObject& q = ctx_.DM.ADOQ_Error;
    q.close();
    QVariantList values{lesson.auditory};
    const QString overlap = conflicts::overlapCondition(ctx_.DM.engine(), lesson.slot, whenOf(lesson, 0), values);
    q.setSql(QStringLiteral("SELECT e.discipline AS \"Дисциплина\" FROM V_SCHShedule_Error_aud e WHERE e.ID IN "
                            "(SELECT o.ID FROM SCHSchedule o WHERE o.AuditoryID = ? AND ") +
                 overlap + QStringLiteral(") ORDER BY e.ID"),
             values);
    q.open();
    return q.isEmpty() ? QString() : q.text(QStringLiteral("Дисциплина"));
}

// M9 in add and paste modes, M10 in edit mode; true when the clerk wants the lesson anyway.
bool TformSCHEDULESetSchedule::confirmObjects(const QString& name, const LessonData& lesson, bool addMode) {
    const QString head = QStringLiteral("Объект \"") + name + QStringLiteral("\" в указанный день и пару занят! ");
    // The question as it always reads, with the offer to look for a time when the object is free.
    auto answer = [&](const QString& text) {
        const MsgResult result = ctx_.ui.confirmOkCancelWithOffer(text, kFindSlot);
        if (result == MsgResult::Extra)
            cmdFindSlotClick();
        return result == MsgResult::Ok;
    };
    if (addMode) {
        const QString discipline = disciplineInAuditory(lesson);
        return answer(head + QStringLiteral("\r \r ") + discipline + QStringLiteral(" \r \r  ") +
                      QStringLiteral("Вы все равно хотите добавить??? "));
    }
    return answer(head + QStringLiteral("\r Вы все равно хотите добавить??? "));
}

bool TformSCHEDULESetSchedule::refusedWithOffer(const QString& text) {
    if (ctx_.ui.infoWithOffer(text, kFindSlot) != MsgResult::Extra)
        return false;
    cmdFindSlotClick();
    return true;
}

void TformSCHEDULESetSchedule::cmdFindSlotClick() {
    const bool addMode = Tag == kAdd || Tag == kPaste;
    const int parity = cbEveryWeek.chosen() ? chosenParityCode().toInt() : codes::kEveryWeek;
    const int checkSubGroup = !cbSubGroup.chosen() ? codes::kWholeGroup
                              : addMode            ? cbSubGroup.index
                                                   : codes::subGroupOfText(cbSubGroup.text());
    TformSlotChoice window(ctx_);
    window.lesson = lessonData(parity, checkSubGroup);
    // The lesson is where it is stored; a place applied earlier is only a wish until OK.
    window.lesson.slot.day = WeekDay;
    window.lesson.slot.pair = PairN;
    window.lessonId = addMode ? 0 : strScheduleIDs.value(cbSubGroup.index).toInt();
    window.checkSubGroup = checkSubGroup;
    if (ctx_.ui.showModal(window) != mrOk)
        return;
    if (window.pickedAuditoryId != 0) {
        ctx_.PickedAuditoryID = window.pickedAuditoryId;
        ctx_.PickedAuditoryName = window.pickedAuditoryName;
        EditAuditoryName = window.pickedAuditoryName;
        ShowAuditoryType();
    }
    moveTo(window.pickedDay, window.pickedPair);
}

void TformSCHEDULESetSchedule::moveTo(int day, int pair) {
    if (Tag == kEdit) {
        // The cell's lists stay those of the slot the lesson is stored in; only the save moves it.
        const bool stays = day == WeekDay && pair == PairN;
        movedDay_ = stays ? 0 : day;
        movedPair_ = stays ? 0 : pair;
        LabelMovedTo = stays ? QString()
                             : QStringLiteral("Перенос: %1, %2 пара").arg(codes::weekDayName(day)).arg(pair);
        return;
    }
    // A new lesson takes the cell as if the clerk had chosen it, keeping the parity and subgroup
    // chosen when the new cell offers them.
    const QString parity = chosenParityCode();
    const int subGroup = cbSubGroup.index;
    WeekDay = day;
    PairN = pair;
    cbWeekDay.index = day - 1;
    cbPairNumber.index = pair <= cbPairNumber.items.size() ? pair - 1 : -1;
    FillEveryWeekList();
    const int parityAt = int(strEveryWeekIDs.indexOf(parity));
    if (parityAt >= 0 && parityAt != cbEveryWeek.index) {
        cbEveryWeek.index = parityAt;
        cbEveryWeekClick();
    }
    if (subGroup >= 0 && subGroup < cbSubGroup.items.size())
        cbSubGroup.index = subGroup;
}

void TformSCHEDULESetSchedule::cmdOKClick() {
    if (!cbEveryWeek.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Неделя."));
        return;
    }
    if (!cbSubGroup.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Подгруппа."));
        return;
    }
    if (lbJointGroups.isEmpty()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Группа."));
        return;
    }
    if (!cbStudyType.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Вид занятий."));
        return;
    }
    if (!cbSubject.chosen()) {
        ctx_.ShowInfoMessage(QStringLiteral("Значение поля не введено - Дисциплина."));
        return;
    }
    if (HasDuplicateGroups()) {
        ctx_.ShowInfoMessage(
            QStringLiteral("В списке поточных групп существуют повторяющиеся группы. Пожалуйста, удалите их."));
        return;
    }
    if (weekRangeIsBackwards()) {
        ctx_.ShowInfoMessage(QStringLiteral("Неделя «С» позже недели «По». Выберите первую и последнюю неделю занятий "
                                            "так, чтобы первая была не позже последней."));
        return;
    }
    SaveLesson(chosenParityCode().toInt());
}

void TformSCHEDULESetSchedule::SaveLesson(int parity) {
    LessonBoard& b = board();
    const bool addMode = Tag == kAdd || Tag == kPaste;
    // The group checks are made for the lesson's own subgroup: the chosen row's number when
    // adding, the edited lesson's subgroup when editing.
    const int checkSubGroup = addMode ? cbSubGroup.index : codes::subGroupOfText(cbSubGroup.text());
    const int lessonId = addMode ? 0 : strScheduleIDs.value(cbSubGroup.index).toInt();
    const LessonData l = lessonData(parity, checkSubGroup);
    LessonWriter writer(ctx_.DM);
    writer.setAuthor(ctx_.CurrentUserId);
    QString groupNames;
    for (const QString& n : lbJointGroups)
        groupNames += n + QStringLiteral("\r\n");
    auto groupBusy = [&](int index) {
        refusedWithOffer(QStringLiteral("Группа ") + lbJointGroups.value(index) +
                         QStringLiteral(" в указанный день и пару занята!"));
    };
    auto groupOff = [&] {
        refusedWithOffer(QStringLiteral("Выбранный день недели и пара указаны для группы ") + groupNames +
                         QStringLiteral(" как неучебный!!"));
    };
    auto cellTaken = [&] {
        refusedWithOffer(QStringLiteral("Не удается установить на текущий день недели и текущую пару выбранное "
                                        "занятие, т.к. выбранная ячейка в расписании уже занята!"));
    };
    auto objectOff = [&](const QString& name) {
        refusedWithOffer(QStringLiteral("Выбранный день недели и пара указаны для объекта \"") + name +
                         QStringLiteral("\" как нерабочий!!"));
    };
    // A move asks the writer to take the lesson from the slot it is stored in.
    std::optional<conflicts::Slot> from;
    if (!addMode && movedDay_ != 0)
        from = conflicts::Slot{l.slot.year, l.slot.autumn, WeekDay, PairN};

    // A1 to A8 (E3 to E10). The checks are one statement, made inside the writing transaction
    // under the slot's lock, so that nothing can come between them and the write: the cell must
    // take the lesson, no stream group may be busy (the first busy one in list order is named),
    // a busy teacher or auditory may be accepted by the clerk, and the slot must be a working one
    // for everybody. The clerk is never asked while the lock is held: the transaction is rolled
    // back, the question asked, and the write tried again with the answer, when a clash that
    // appeared meanwhile is asked about in turn.
    const qint64 boardGroup = addMode ? b.groupId().toLongLong() : 0;
    QString confirmed;
    for (int attempt = 0; attempt < kMaxSaveAttempts; ++attempt) {
        WriteOutcome outcome;
        try {
            outcome = addMode ? writer.insert(l, boardGroup, confirmed,
                                               Tag == kPaste ? HistoryKind::Pasted : HistoryKind::Added) : writer.update(lessonId, l, checkSubGroup, confirmed, from);
        } catch (const SqlError& e) {
            ctx_.ShowErrorMessage(QStringLiteral("Ошибка при попытке записи данных:\r\n<<") + e.message() +
                                  QStringLiteral(">>"));
            return;
        }
        switch (outcome.kind) {
        case WriteOutcome::Saved:
            closeWith(mrOk);
            return;
        case WriteOutcome::CellTaken:
            cellTaken();
            return;
        case WriteOutcome::GroupBusy:
            groupBusy(outcome.groupIndex);
            return;
        case WriteOutcome::GroupNotWorking:
            groupOff();
            return;
        case WriteOutcome::ObjectNotWorking:
            objectOff(outcome.name);
            return;
        case WriteOutcome::ObjectsBusy:
            if (!confirmObjects(outcome.name, l, addMode))
                return;
            confirmed = outcome.name;
            break;
        }
    }
    // Every answer was overtaken by another clerk's save into the same slot.
    ctx_.ShowInfoMessage(QStringLiteral("Занятость преподавателей и аудиторий в этой паре всё время меняется: другие "
                                        "пользователи сейчас сохраняют занятия в неё. Занятие не сохранено, "
                                        "попробуйте сохранить его ещё раз."));
}

}  // namespace tt
