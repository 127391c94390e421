#pragma once
// The window "Опубликовать расписание" of "Документы": one faculty's timetable of a year and
// semester written as the static site with its calendars (SitePublisher) into a folder the
// clerk chooses, the same site as "timetable-admin publish --faculty".

#include "shell/UserInteraction.h"
#include "shell/WindowState.h"

#include <QStringList>

namespace tt {

class AppContext;

class TformPublish : public ModalDialog {
public:
    explicit TformPublish(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformPublish"); }
    static QString caption() { return QStringLiteral("Публикация расписания"); }

    Choice cbDepartment;
    Choice cbYear;
    QStringList strYearIDs;
    Choice cbSemestr;  // "Осенний", "Весенний"
    QString edFolder;
    // Where the site templates are (empty: the program's template folders).
    QString templatesFolder;
    // What the last publication did, shown under the choices.
    QString LabelResult;

    void FormShow();
    // Writes the site; false (and a message saying why) when it could not.
    bool btnPublishClick();
    void cmdCloseClick() { closeWith(mrCancel); }

private:
    AppContext& ctx_;
};

}  // namespace tt
