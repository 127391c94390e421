#pragma once
// The windows of the older reference editors (TForm1, 2, 3, 4, 7, 10, 11): grids over editable
// data sets with their navigator bars.

#include "DataSetGrid.h"
#include "LogicDialog.h"

#include <functional>

class QRadioButton;
class QTableView;

namespace tt {

class EditableDataSet;
class QueryGrid;
class TForm1;
class TForm7;
class TForm11;

// The windows that are one grid and "Закрыть": TForm2, TForm3, TForm4 and TForm10.
class DataSetDialog : public LogicDialog {
    Q_OBJECT
public:
    DataSetDialog(ModalDialog& logic, EditableDataSet& rows, AppContext& ctx, const QString& caption,
                  QList<DataSetColumn> columns, int buttons, std::function<void()> start,
                  std::function<void()> close, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    DataSetGrid* grid() const { return grid_; }

protected:
    void startLogic() override;
    void cancelLogic() override;

private:
    EditableDataSet& rows_;
    DataSetGrid* grid_ = nullptr;
    std::function<void()> start_;
    std::function<void()> close_;
};

class AuditoriesByBuildingDialog : public LogicDialog {
    Q_OBJECT
public:
    AuditoriesByBuildingDialog(TForm1& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    DataSetGrid* grid() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TForm1& logic_;
    QComboBox* building_ = nullptr;
    DataSetGrid* grid_ = nullptr;
};

class SubjectShortNamesDialog : public LogicDialog {
    Q_OBJECT
public:
    SubjectShortNamesDialog(TForm7& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    DataSetGrid* grid() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TForm7& logic_;
    QLineEdit* search_ = nullptr;
    DataSetGrid* grid_ = nullptr;
};

class NewTeachersDialog : public LogicDialog {
    Q_OBJECT
public:
    NewTeachersDialog(TForm11& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TForm11& logic_;
    QLineEdit* search_ = nullptr;
    QList<QRadioButton*> searchBy_;
    QueryGrid* grid_ = nullptr;
    QGroupBox* newTeacher_ = nullptr;
    QLineEdit* surname_ = nullptr;
    QLineEdit* firstName_ = nullptr;
    QLineEdit* patronymic_ = nullptr;
    QComboBox* kafedra_ = nullptr;
};

// Registers the older editors' windows with the user interaction; they report handler
// failures through ctx, which must outlive them.
void registerOlderEditors(AppContext& ctx);

}  // namespace tt
