#pragma once
// The windows of the published timetable: "Календарь учебного года" (over TformTeachingCalendar,
// in the board's "Справочник") and "Публикация расписания" (over TformPublish, in "Документы").

#include "LogicDialog.h"

#include <functional>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace tt {

class TformTeachingCalendar;
class TformPublish;

class TeachingCalendarDialog : public LogicDialog {
    Q_OBJECT
public:
    TeachingCalendarDialog(TformTeachingCalendar& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformTeachingCalendar& logic_;
    QTableWidget* semesters_ = nullptr;
    QTableWidget* bells_ = nullptr;
    QLineEdit* timeZone_ = nullptr;
    QLineEdit* siteName_ = nullptr;
    QLabel* problems_ = nullptr;
};

class PublishDialog : public LogicDialog {
    Q_OBJECT
public:
    PublishDialog(TformPublish& logic, AppContext& ctx, QWidget* parent = nullptr);
    void refreshFromLogic() override;

protected:
    void startLogic() override;
    void pushToLogic() override;
    void cancelLogic() override;

private:
    TformPublish& logic_;
    QComboBox* department_ = nullptr;
    QComboBox* year_ = nullptr;
    QComboBox* semestr_ = nullptr;
    QLineEdit* folder_ = nullptr;
    QLabel* result_ = nullptr;
};

void registerPublishWindows(AppContext& ctx);
// "Опубликовать расписание..." for the "Документы" menu; "Календарь учебного года..." for "Справочник".
void addPublishEntry(QMenu* documents, AppContext& ctx, const std::function<void(const std::function<void()>&)>& run);
void addTeachingCalendarEntry(QMenu* reference, AppContext& ctx, const std::function<void(const std::function<void()>&)>& run);

}  // namespace tt
