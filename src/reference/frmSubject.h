#pragma once
// The subjects with the short names the timetable gives them (child window 6): a filter on the
// name, a search that steps from match to match, and the dialog of one subject's short name.

#include "ListWindow.h"
#include "shell/UserInteraction.h"

namespace tt {

class TformSubject : public ListWindow {
public:
    static constexpr int kNumber = 6;
    explicit TformSubject(AppContext& ctx);

    QueryObject& ADOQSubject = list();
    ActionState ActionAddSubject{QStringLiteral("Добавить предмет"), false};
    ActionState ActionEditSubject{QStringLiteral("Редактировать предмет")};
    ActionState ActionDeleteSubject{QStringLiteral("Удалить предмет"), false};
    ActionState ActionSearch{QStringLiteral("Найти")};
    ActionState ActionFilter{QStringLiteral("Фильтр")};
    // The filter: the trimmed text the subject's name must contain (any letter case), and
    // whether it is applied (the Filter button shows pressed then).
    QString fltSubjectName;
    bool fltFiltered = false;

    void FormShow() override;
    void ActionEditSubjectExecute();
    void ActionSearchExecute();
    void ActionFilterExecute();
    void DBGridSubjectDBTVDblClick() { ActionEditSubjectExecute(); }
    void ApplyFilter();

protected:
    void openList() override;

private:
    void CheckFiltered() { fltFiltered = !fltSubjectName.trimmed().isEmpty(); }
    void updateActions();
};

class TformFilterSubject : public ModalDialog {
public:
    explicit TformFilterSubject(TformSubject& list) : list_(list) {}
    QString formName() const override { return QStringLiteral("TformFilterSubject"); }
    static QString caption() { return QStringLiteral("Фильтр"); }

    QString EditSubjectName;

    void FormShow();
    void cmdFilterClick();
    void cmdClearClick();
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    TformSubject& list_;
};

class TformSearchSubject : public ModalDialog {
public:
    TformSearchSubject(AppContext& ctx, TformSubject& list) : ctx_(ctx), list_(list) {}
    QString formName() const override { return QStringLiteral("TformSearchSubject"); }
    static QString caption() { return QStringLiteral("Поиск дисциплины"); }

    QString EditSubjectName;

    // The list the search moves in.
    const TformSubject& list() const { return list_; }

    void FormShow() { changedSearchString = true; }
    // The typed text changed: the next search scans anew.
    void EditSubjectNameChange() { changedSearchString = true; }
    void cmdFindNextClick();
    void cmdClearClick() {
        EditSubjectName.clear();
        EditSubjectNameChange();
    }
    void cmdCloseClick() { closeWith(mrCancel); }

private:
    void GotoNextFound();

    AppContext& ctx_;
    TformSubject& list_;
    bool changedSearchString = true;
    QList<int> IDs;
    int cnt = 0;
    int curpos = 0;
};

class TformAddEditSubjectOfSpeciality : public ModalDialog {
public:
    TformAddEditSubjectOfSpeciality(AppContext& ctx, TformSubject& list) : ctx_(ctx), list_(list) {}
    QString formName() const override { return QStringLiteral("TformAddEditSubjectOfSpeciality"); }

    QString Caption;
    QString EditSubjectName;  // read-only
    QString EditSubjectShortName;

    void FormShow();
    void cmdOKClick();
    void cmdCancelClick() { closeWith(mrCancel); }

private:
    bool ShortNameIsUnique(const QString& shortName);

    AppContext& ctx_;
    TformSubject& list_;
    int id_ = 0;
};

}  // namespace tt
