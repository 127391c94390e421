#pragma once
// The study plan of one speciality, academic year and numbered semester (child window 7), found
// through faculty, form of study and direction. It only shows the plan: the administration
// program keeps it.

#include "ListWindow.h"

namespace tt {

class TformStudyPlan : public ListWindow, public SpecialityChoice {
public:
    static constexpr int kNumber = 7;
    explicit TformStudyPlan(AppContext& ctx);

    static QString gridCaption() {
        return QStringLiteral("Список дисциплин (РЕЖИМ ПРОСМОТРА. Изменения производятся только в программе ZUR 11)");
    }

    Choice cbAcademicYear;  // ordered by calendar year
    QStringList strAcadYearIDs;
    Choice cbSemestrN;  // numbered semesters of study
    QStringList strSemestrIDs;
    QueryObject& ADOQStudyPlan = list();

    void FormShow() override;
    void cbDepartmentClick();
    void cbEducationFormClick();
    void cbDirectionClick();
    void cbSpecialityClick() { OpenStudyPlan(); }
    void cbAcademicYearClick();
    void cbSemestrNClick() { OpenStudyPlan(); }
    // Reads the plan when speciality, year and semester are chosen; otherwise it stays closed.
    void OpenStudyPlan();

    int yearId() const { return ChosenId(strAcadYearIDs, cbAcademicYear).toInt(); }
    int semesterId() const { return ChosenId(strSemestrIDs, cbSemestrN).toInt(); }

protected:
    void openList() override { OpenStudyPlan(); }

private:
    void LoadAcademicYears();
    void LoadSemestrs();
};

}  // namespace tt
