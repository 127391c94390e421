#include "DisplayProgram.h"

#include "board/frmSchedule.h"
#include "ui/EditorProgram.h"
#include "ui/ScheduleBoardWindow.h"

#include <QComboBox>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMdiArea>
#include <QMessageBox>
#include <QTimer>
#include <QMdiSubWindow>
#include <QProcess>
#include <QStandardPaths>
#include <QTableWidget>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace tt::test {

DisplayProgram::DisplayProgram(bool mustChange) : folder_(std::make_shared<DemoProgram>(mustChange)) {
    // The export templates lie next to the program, as the build puts them.
    const QDir templates(QStringLiteral(TT_SOURCE_DIR "/templates"));
    const QString beside = QFileInfo(folder_->programPath()).absolutePath() + QStringLiteral("/templates");
    QDir().mkpath(beside);
    for (const QString& name : templates.entryList({QStringLiteral("*.xltx")}, QDir::Files))
        QFile::copy(templates.filePath(name), beside + QLatin1Char('/') + name);
    QDir().mkpath(beside + QStringLiteral("/site"));
    const QDir site(templates.filePath(QStringLiteral("site")));
    for (const QString& name : site.entryList(QDir::Files))
        QFile::copy(site.filePath(name), beside + QStringLiteral("/site/") + name);
}

// Shares the folder pointer, so both programs use one folder and its database. Nothing is copied
// again, and the unnamed int is unused.
DisplayProgram::DisplayProgram(const DisplayProgram& sameFolder, int) : folder_(sameFolder.folder_) {}

DisplayProgram::~DisplayProgram() { close(); }

bool DisplayProgram::logIn() {
    // Closing first lets a second logIn replace the running program. The context is built from the
    // data module and user interaction, so they are made before it.
    close();
    dm_ = std::make_unique<TDM>();
    ui_ = std::make_unique<QtUserInteraction>();
    ctx_ = std::make_unique<AppContext>(*dm_, *ui_, folder_->programPath());
    // The table of dialogs is the process's: the program started last owns it, as in main().
    registerEditorWindows(*ctx_);
    window_ = std::make_unique<MainWindow>(*ctx_);
    // Dialogs of the user interaction get the main window as parent.
    ui_->setParentWidget(window_.get());
    // On failure only the window is dropped, and the context stays until close.
    if (!window_->formCreate()) {
        window_.reset();
        return false;
    }
    window_->showMaximized();
    // Off screen no window becomes active, so this reports false.
    return waitUntil([this] { return window_->isActiveWindow(); });
}

void DisplayProgram::close() {
    if (window_) {
        // The program asks before it ends; the clerk says yes.
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->text() == QStringLiteral("Выйти из программы?"))
                if (QAbstractButton* yes = buttonWithText(*box, QStringLiteral("Да")))
                    yes->click();
        });
        answer.start(50);
        window_->close();
        // The window is reset even if it is still visible when the wait gives up.
        waitUntil([this] { return !window_->isVisible(); }, 5000);
        window_.reset();
    }
    // Reset in the reverse of the order logIn creates them.
    ctx_.reset();
    ui_.reset();
    dm_.reset();
}

TformSchedule* DisplayProgram::board() {
    // Null before logIn, after close, or when the table entry is not a TformSchedule.
    return ctx_ ? dynamic_cast<TformSchedule*>(ctx_->Windows[TformSchedule::kNumber]) : nullptr;
}

ScheduleBoardWindow* DisplayProgram::boardView() {
    if (!window_)
        return nullptr;
    for (QMdiSubWindow* frame : window_->mdiArea()->subWindowList())
        if (auto* view = qobject_cast<ScheduleBoardWindow*>(frame->widget()))
            return view;
    return nullptr;
}

void DisplayProgram::activateBoard() {
    // Needs a running window. If several board views exist, the last one in the list ends up
    // active. processEvents lets the activation take effect.
    for (QMdiSubWindow* frame : window_->mdiArea()->subWindowList())
        if (qobject_cast<ScheduleBoardWindow*>(frame->widget()))
            window_->mdiArea()->setActiveSubWindow(frame);
    QCoreApplication::processEvents();
}

bool DisplayProgram::showGroup(const QString& group, const QString& year) {
    ScheduleBoardWindow* view = boardView();
    // The year is picked before the group. The result is false when the view or a combo box is
    // missing or a pick fails.
    if (!view || !pick(view->findChild<QComboBox*>(QStringLiteral("cbAcademicYear")), year))
        return false;
    return pick(view->findChild<QComboBox*>(QStringLiteral("cbGroup")), group);
}

bool DisplayProgram::showGroupWithLessons() {
    ScheduleBoardWindow* view = boardView();
    if (!view)
        return false;
    auto* years = view->findChild<QComboBox*>(QStringLiteral("cbAcademicYear"));
    auto* groups = view->findChild<QComboBox*>(QStringLiteral("cbGroup"));
    if (!years || !groups)
        return false;
    for (int y = 0; y < years->count(); ++y) {
        pick(years, years->itemText(y));
        // At most 20 groups per year are tried. A group is accepted with at least 3 filled cells
        // and one empty cell among the 36; for example, 3 filled and 33 empty returns true.
        for (int g = 0; g < groups->count() && g < 20; ++g) {
            pick(groups, groups->itemText(g));
            int filled = 0;
            for (int r = 0; r < 6; ++r)
                for (int c = 1; c <= 6; ++c)
                    filled += cellText({r, c}).trimmed().isEmpty() ? 0 : 1;
            if (filled >= 3 && emptyCell().first >= 0)
                return true;
        }
    }
    return false;
}

QPair<int, int> DisplayProgram::emptyCell() {
    // Scans row by row, so the first empty cell in reading order wins. {-1, -1} means all 36 cells
    // are filled.
    for (int r = 0; r < 6; ++r)
        for (int c = 1; c <= 6; ++c)
            if (cellText({r, c}).trimmed().isEmpty())
                return {r, c};
    return {-1, -1};
}

QString DisplayProgram::cellText(QPair<int, int> cell) {
    ScheduleBoardWindow* view = boardView();
    // Yields an empty string when there is no view or no item, so an absent item counts as an
    // empty cell.
    const QTableWidgetItem* item = view ? view->grid()->item(cell.first, cell.second) : nullptr;
    return item ? item->text() : QString();
}

namespace {

// tests/display/run.sh puts an xdg-open of its own first on the PATH: it writes down what it was
// asked to open, one line each, and answers with TT_OPENER_EXIT (0 when unset).
QStringList openedLines() {
    QFile log(qEnvironmentVariable("TT_OPENED_LOG"));
    // An unset variable or an unreadable log gives an empty list.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

}  // namespace

// Files are lines starting with "/"; addresses are lines starting with "http:" or "https:".
QStringList openedFiles() { return openedLines().filter(QRegularExpression(QStringLiteral("^/"))); }
QStringList openedUrls() { return openedLines().filter(QRegularExpression(QStringLiteral("^https?:"))); }
// Exit code 3 makes the opener fail, and 0 makes it succeed. The change reaches only processes
// started afterwards.
void desktopOpensNothing(bool nothing) { qputenv("TT_OPENER_EXIT", nothing ? "3" : "0"); }

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

bool isWorkbook(const QString& path) {
    QProcess reader;
    // Prefers /usr/bin/python3 and otherwise finds python3 on the PATH.
    const QString python = QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
    reader.start(python, {QStringLiteral(TT_SOURCE_DIR "/tests/support/read_workbook.py"), path});
    reader.waitForFinished(60000);
    // A non-zero exit becomes a test failure that carries the reader's error output.
    if (reader.exitCode() != 0) {
        ADD_FAILURE() << "openpyxl cannot read " << path.toStdString() << ": " << reader.readAllStandardError().toStdString();
        return false;
    }
    // Output that is not JSON, or has no "sheets" array, gives an empty array and so false.
    const QJsonArray sheets =
        QJsonDocument::fromJson(reader.readAllStandardOutput()).object().value(QStringLiteral("sheets")).toArray();
    for (const QJsonValue sheet : sheets)
        if (sheet.toObject().value(QStringLiteral("state")).toString() == QStringLiteral("visible"))
            return true;
    return false;
}

}  // namespace tt::test

