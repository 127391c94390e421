#pragma once
// "История": the changes of the lessons of a group in a year and semester, of one slot or of
// the whole week, newest first, with readable texts of the lesson before and after each change.
// "Вернуть" brings the chosen change's lesson back to what it was before that change through
// the checked save (LessonWriter::revert); the revert shows in the list as a change of its own.

#include "shell/UserInteraction.h"

#include <QHash>
#include <QList>
#include <QString>

namespace tt {

class AppContext;
struct LessonData;

class TformLessonHistory : public ModalDialog {
public:
    explicit TformLessonHistory(AppContext& ctx);
    QString formName() const override { return QStringLiteral("TformLessonHistory"); }

    // What the window shows: set before FormShow. day and pair 0: the whole week.
    int yearId = 0;
    int autumn = 1;
    qint64 groupId = 0;
    QString groupName;
    int day = 0;
    int pair = 0;

    struct Row {
        int historyId = 0;
        int lessonId = 0;
        int kind = 0;
        QString when;    // "dd.MM.yyyy hh:mm:ss"
        QString who;     // the clerk's login
        QString what;    // "Добавлено", "Изменено", ...
        QString slot;    // "Понедельник, 1 пара"
        QString before;  // the lesson before the change, empty when there was none
        QString after;   // and after it
        QString valuesBefore;  // the stored values before the change (JSON text)
        // The parts of `before` and `after` ("ауд. 101", "неделя: нечетная") that the change
        // altered, when there is a state on both sides.
        QStringList changedBefore;
        QStringList changedAfter;
    };
    QString Caption;
    QList<Row> rows;
    int chosen = -1;  // the chosen row, -1 for none
    bool btnRevertEnabled = false;
    bool reverted = false;  // a revert was saved: the board refreshes when the window closes

    void FormShow();
    void Reload();
    void rowClick(int index);
    // "Вернуть"
    void cmdRevertClick();
    void cmdCloseClick() { closeWith(reverted ? mrOk : mrCancel); }

    // The change kinds as the list names them.
    static QString kindName(int kind);

private:
    // The lesson's parts as the list shows them, joined by "; ".
    QStringList describe(const QString& valuesText);
    QString nameOf(const QString& sql, qint64 id);
    AppContext& ctx_;
    QHash<QString, QString> names_;  // statement + id -> name
};

}  // namespace tt
