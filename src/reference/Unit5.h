#pragma once
// The plan viewer: the study plan of one group in a half-year, with the hours by kind of lesson,
// chosen through year, half-year, faculty, course and group. The board's "Справочник" menu and
// the lesson editor open it; opened from the editor it can hand a subject of the plan back to it.

#include "shell/LookupList.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"

#include <QString>

namespace tt {

class AppContext;

class TForm5 : public ModalDialog {
public:
    explicit TForm5(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TForm5"); }
    static QString caption() { return QStringLiteral("Просмотр учебного плана"); }

    // Where the cascade starts: the year, half-year (w_s), faculty and group of the window that
    // opens the viewer. The viewer chooses as far down as they are found.
    struct Start {
        int yearId = 0;
        int halfYearId = 0;
        int facultyId = 0;
        int groupId = 0;
    };
    void startAt(const Start& start) { start_ = start; }
    // Opened from the lesson editor: "Выбрать" hands the focused subject back.
    bool cmdSelectVisible = false;

    // The calendar year the list of years counts back from (three years before it on).
    int currentYear;

    QueryObject ADOQ_year;
    QueryObject ADOQ_WS;
    QueryObject ADOQ_facult;
    QueryObject ADOQ_rate;
    QueryObject ADOQ_group;
    QueryObject ADOQ_V_EDUC;
    LookupList DBLookupComboBox1;  // year
    LookupList DBLookupComboBox2;  // half-year
    LookupList DBLookupComboBox3;  // faculty
    LookupList DBLookupComboBox4;  // course
    LookupList DBLookupComboBox5;  // group
    QString Label2;                // the group's speciality

    // The subject handed back by "Выбрать".
    int PickedDisciplineID = 0;
    int PickedKafedraID = 0;
    QString PickedDisciplineName;

    void FormCreate();
    // Every choice empties the lists below it and reads the next one.
    void DBLookupComboBox1Click();
    void DBLookupComboBox2Click();
    void DBLookupComboBox3Click();
    void DBLookupComboBox4Click();
    void DBLookupComboBox5Click();
    void cmdSelectClick();
    void DBGrid1DblClick() {
        if (cmdSelectVisible)
            cmdSelectClick();
    }
    bool FormCloseQuery();
    void cmdCloseClick() { closeWith(mrCancel); }

    int rowCount() const { return ADOQ_V_EDUC.isOpen() ? ADOQ_V_EDUC.recordCount() : 0; }

private:
    void closeBelow(int level);
    bool choose(LookupList& list, int key);
    AppContext& ctx_;
    Start start_;
};

}  // namespace tt
