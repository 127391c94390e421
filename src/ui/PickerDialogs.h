/*
 * Declares four modal pickers. Each is a LogicDialog that holds a reference to its own form-logic
 * object and overrides the same hooks: protected startLogic, pushToLogic and cancelLogic, and a
 * public refreshFromLogic that redraws the widgets from the logic. Each widget pointer defaults to
 * nullptr, and each picker exposes its grids through const accessors so callers can reach the
 * listed rows.
 */
#pragma once
// The pickers the lesson editor opens: a stream group, an auditory, a teacher (with the
// teacher's week) and the teacher search.

#include "LogicDialog.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tt {

class QueryGrid;
class TformFindEmployee;
class TformSelectAuditory;
class TformSelectEmployee;
class TformSelectGroup;

// The group picker narrows its list with three combo boxes for department, form of education and
// course.
class SelectGroupDialog : public LogicDialog {
    Q_OBJECT
public:
    SelectGroupDialog(TformSelectGroup& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    // Returns the stored pointer, which stays nullptr until the grid is assigned.
    QueryGrid* groups() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    // This is a reference, not an owner, so the logic object must outlive the dialog and the
    // dialog can never be rebound to another one.
    TformSelectGroup& logic_;
    QComboBox* department_ = nullptr;
    QComboBox* educationForm_ = nullptr;
    QComboBox* course_ = nullptr;
    QueryGrid* grid_ = nullptr;
};

class SelectAuditoryDialog : public LogicDialog {
    Q_OBJECT
public:
    SelectAuditoryDialog(TformSelectAuditory& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    QueryGrid* auditories() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformSelectAuditory& logic_;
    QComboBox* building_ = nullptr;
    QRadioButton* all_ = nullptr;
    QRadioButton* free_ = nullptr;
    QueryGrid* grid_ = nullptr;
};

class SelectEmployeeDialog : public LogicDialog {
    Q_OBJECT
public:
    SelectEmployeeDialog(TformSelectEmployee& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    QueryGrid* teachers() const { return teachers_; }
    QueryGrid* timetable() const { return timetable_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformSelectEmployee& logic_;
    QComboBox* department_ = nullptr;
    QLineEdit* name_ = nullptr;
    QPushButton* find_ = nullptr;
    QPushButton* second_ = nullptr;
    QLabel* whose_ = nullptr;
    QueryGrid* teachers_ = nullptr;
    QueryGrid* timetable_ = nullptr;
};

class FindEmployeeDialog : public LogicDialog {
    Q_OBJECT
public:
    FindEmployeeDialog(TformFindEmployee& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    QueryGrid* found() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;
    // Only FindEmployeeDialog overrides eventFilter; the other three pickers keep the base class's
    // event handling.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TformFindEmployee& logic_;
    QLineEdit* name_ = nullptr;
    QComboBox* faculty_ = nullptr;
    QComboBox* department_ = nullptr;
    QPushButton* findButton_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QueryGrid* grid_ = nullptr;
    // The criteria of the search whose teachers the list shows.
    QString searched_;
};

}  // namespace tt
