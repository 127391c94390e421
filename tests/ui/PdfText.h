#pragma once
// Reading a printed PDF back as a person would: its page count and size (pdfinfo) and its text
// (pdftotext, in the order it was drawn), from poppler-utils.

#include "ui/WeekPrint.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tt::test {

inline QString runTool(const QString& tool, const QStringList& arguments) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) {
        ADD_FAILURE() << tool.toStdString() << " is missing (package poppler-utils)";
        return {};
    }
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(-1);
    EXPECT_EQ(p.exitCode(), 0) << tool.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString withoutSpaces(QString text) {
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return text.remove(spaces);
}

// The PDF holds one landscape page with the week's title and every line of every cell (the
// lines of hyphens between the odd and the even week are drawn as lines, not as text).
inline void expectOnePageWithEveryLesson(const QString& pdf, const PrintedWeek& week) {
    const QString info = runTool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts")).match(info);
    ASSERT_TRUE(size.hasMatch()) << info.toStdString();
    EXPECT_GT(size.captured(1).toDouble(), size.captured(2).toDouble()) << "landscape";

    const QString text = withoutSpaces(runTool(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(withoutSpaces(week.title))) << week.title.toStdString();
    int lines = 0;
    static const QRegularExpression hyphens(QStringLiteral("^\\s*-+\\s*$"));
    for (const auto& row : week.cells)
        for (const QString& cell : row)
            for (QString line : cell.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")))) {
                if (line.trimmed().isEmpty() || hyphens.match(line).hasMatch())
                    continue;
                ++lines;
                EXPECT_TRUE(text.contains(withoutSpaces(line))) << line.toStdString();
            }
    EXPECT_GT(lines, 0);
}

}  // namespace tt::test
