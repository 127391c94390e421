#pragma once
// The older reference editors: auditories by building with buildings and addresses, auditory
// specifics and departments (TForm1 and the three it opens), the timetable short names of
// subjects (TForm7), the extra subjects (TForm10) and new teachers (TForm11). Each edits rows of
// one table in a grid through an editable data set.

#include "EditableDataSet.h"
#include "shell/QueryObject.h"
#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <QStringList>

namespace tt {

class AppContext;

// The specifics, faculties and departments offered by the look-up columns.
LookupColumn lookupOf(const EditableDataSet& rows, const QString& key, const QString& text);

class TForm2;
class TForm3;
class TForm4;

class TForm1 : public ModalDialog {
public:
    explicit TForm1(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TForm1"); }
    static QString caption() { return QStringLiteral("Аудитории"); }

    EditableDataSet ADOQ_Auditorium;
    EditableDataSet ADOQ_korpus;
    EditableDataSet ADOQ_specifics;
    EditableDataSet ADOQ_facult;
    EditableDataSet ADOQ_kafedra;
    Choice DBLookupComboBox1;  // "Корпусы:"
    QStringList strBuildingIDs;

    void FormCreate();
    void DBLookupComboBox1Click();
    void N2Click();  // "Корпусы и адреса"
    void N3Click();  // "Специфика аудиторий"
    void N4Click();  // "Кафедры"
    void RzBitBtn1Click();  // "Закрыть"
    // New and changed auditories belong to the building chosen above the grid.
    void ADOQ_AuditoriumBeforePost(QSqlRecord& row, bool isNew);

    int buildingId() const;

private:
    void LoadBuildings();
    void refreshLookups();
    AppContext& ctx_;
};

// The windows TForm1 opens edit the data sets TForm1 loaded.
class TForm2 : public ModalDialog {
public:
    explicit TForm2(EditableDataSet& korpus) : ADOQ_korpus(korpus) {}
    QString formName() const override { return QStringLiteral("TForm2"); }
    static QString caption() { return QStringLiteral("Корпусы"); }
    EditableDataSet& ADOQ_korpus;
    void closeClick() {
        if (ADOQ_korpus.post())
            closeWith(mrOk);
    }
};

class TForm3 : public ModalDialog {
public:
    explicit TForm3(EditableDataSet& specifics) : ADOQ_specifics(specifics) {}
    QString formName() const override { return QStringLiteral("TForm3"); }
    static QString caption() { return QStringLiteral("Специфика аудиторий"); }
    EditableDataSet& ADOQ_specifics;
    void closeClick() {
        if (ADOQ_specifics.post())
            closeWith(mrOk);
    }
};

class TForm4 : public ModalDialog {
public:
    explicit TForm4(EditableDataSet& kafedra) : ADOQ_kafedra(kafedra) {}
    QString formName() const override { return QStringLiteral("TForm4"); }
    static QString caption() { return QStringLiteral("Кафедры и факультеты"); }
    EditableDataSet& ADOQ_kafedra;
    void closeClick() {
        if (ADOQ_kafedra.post())
            closeWith(mrOk);
    }
};

class TForm7 : public ModalDialog {
public:
    explicit TForm7(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TForm7"); }
    static QString caption() { return QStringLiteral("Дисциплины"); }

    EditableDataSet ADOQ_discipline;
    QString Edit1;  // "Поиск:"

    void FormCreate();
    // The subjects whose name holds the search text, in any letter case.
    void Edit1Change() {}
    bool rowShown(int row) const;
    QList<int> shownRows() const;
    void cxButton1Click();  // "Закрыть"
    void cxButton2Click();  // "Обновить"

private:
    AppContext& ctx_;
};

class TForm10 : public ModalDialog {
public:
    explicit TForm10(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TForm10"); }
    static QString caption() { return QStringLiteral("Дисциплины исключения"); }

    EditableDataSet ADOQ_SCHSchedule_discp_pasp;

    void FormCreate();
    void closeClick() {
        if (ADOQ_SCHSchedule_discp_pasp.post())
            closeWith(mrOk);
    }
};

class TForm11 : public ModalDialog {
public:
    explicit TForm11(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TForm11"); }
    static QString caption() { return QStringLiteral("Преподаватели"); }
    static QString startText() { return QStringLiteral("--- Сначало сделайте поиск преподавателя ---"); }

    QueryObject ADOQ_teacher;
    QString Edit1;  // "Найти:"
    int searchBy = 0;  // 0 "Фамилии", 1 "Имени", 2 "Отчеству"
    bool GroupBox1Visible = false;
    bool newTeacherEnabled = false;
    QString Edit2;  // surname
    QString Edit3;  // first name
    QString Edit4;  // patronymic
    // The department of the new teacher: the teacher pickers list teachers by department.
    Choice cbKafedra;
    QStringList strKafedraIDs;

    void FormCreate();
    void FormClose() { ADOQ_teacher.close(); }
    void RzBitBtn1Click();  // "Поиск"
    void N2Click() { GroupBox1Visible = true; }  // "Новые данные"
    void Button2Click();    // "Отмена"
    void N1Click();         // "Сохранить данные"

private:
    void applySearch();
    AppContext& ctx_;
};

}  // namespace tt
