#pragma once
// The lists of non-working slots of teachers, groups and auditories (child windows 3, 4, 5)
// and the slot grid editor they open.

#include "LogicDialog.h"

class QGroupBox;

namespace tt {

class SlotGrid;
class TformAddEditDayOff;

class DayOffEditorDialog : public LogicDialog {
    Q_OBJECT
public:
    DayOffEditorDialog(TformAddEditDayOff& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;
    SlotGrid* slotGrid() const { return grid_; }

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformAddEditDayOff& logic_;
    QGroupBox* frame_ = nullptr;
    SlotGrid* grid_ = nullptr;
};

// Registers windows 3, 4 and 5 with the main window and their editors with the user
// interaction; they report handler failures through ctx, which must outlive them.
void registerDayOffWindows(AppContext& ctx);

}  // namespace tt
