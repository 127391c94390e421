/*
 * Declares five dialogs, each a LogicDialog bound to one form-logic object: a building with a name
 * field, an auditory with name, building and type, a subject with its short name, a subject filter
 * and a subject search. All five override the same four hooks of LogicDialog, so values move
 * between widgets and logic in one shape for all of them. The widget pointers start null and are
 * meant to be set when the dialog builds its form.
 */
#pragma once
// The registers of buildings (child window 1), auditories (2) and subjects with their short
// names (6), and their dialogs.

#include "LogicDialog.h"

class QLabel;

namespace tt {

// Only referenced here, so forward declarations keep the logic headers out of every file that
// includes this one.
class TformAddEditAuditory;
class TformAddEditBuilding;
class TformAddEditSubjectOfSpeciality;
class TformFilterSubject;
class TformSearchSubject;

class BuildingDialog : public LogicDialog {
    Q_OBJECT
public:
    BuildingDialog(TformAddEditBuilding& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    // A reference: the logic object must outlive the dialog, which edits that object's state and
    // not a copy of it.
    TformAddEditBuilding& logic_;
    QLineEdit* name_ = nullptr;
};

class AuditoryDialog : public LogicDialog {
    Q_OBJECT
public:
    AuditoryDialog(TformAddEditAuditory& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformAddEditAuditory& logic_;
    QLineEdit* name_ = nullptr;
    QLineEdit* building_ = nullptr;
    // A combo box, unlike the free-text line edits, so the auditory's type is picked from a list.
    QComboBox* type_ = nullptr;
};

class SubjectShortNameDialog : public LogicDialog {
    Q_OBJECT
public:
    SubjectShortNameDialog(TformAddEditSubjectOfSpeciality& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformAddEditSubjectOfSpeciality& logic_;
    QLineEdit* subject_ = nullptr;
    QLineEdit* shortName_ = nullptr;
};

class SubjectFilterDialog : public LogicDialog {
    Q_OBJECT
public:
    SubjectFilterDialog(TformFilterSubject& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformFilterSubject& logic_;
    QLineEdit* name_ = nullptr;
};

class SubjectSearchDialog : public LogicDialog {
    Q_OBJECT
public:
    SubjectSearchDialog(TformSearchSubject& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformSearchSubject& logic_;
    QLineEdit* name_ = nullptr;
};

// Registers windows 1, 2 and 6 with the main window and their dialogs with the user
// interaction; they report handler failures through ctx, which must outlive them.
void registerReferenceWindows(AppContext& ctx);

}  // namespace tt
