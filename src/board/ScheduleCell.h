#pragma once
// The text of one cell of the board and its occupancy mark, built from the lesson rows of the
// slot in the order of the board's rows (ascending subgroup).

#include <QList>
#include <QString>

namespace tt {

struct CellLesson {
    int subGroup = 0;
    int everyWeek = 0;
    QString subjectName;
    QString fio;
    QString kafedraFullName;
    QString auditoryName;
};

struct CellContent {
    QString text;
    int mark = 0;  // 0 empty, 1 odd only, 2 even only, 3 odd and even, 4 every week
};

// Line breaks are "\r\n"; the dashed line is 44 hyphens.
CellContent buildScheduleCell(const QList<CellLesson>& lessons);

}  // namespace tt
