// What the clerk sees around the work: the lesson editor keeps its width for a long
// department name.

#include "ui/LessonEditorDialog.h"

#include <QLabel>

#include "BoardUi.h"

namespace tt::test {
namespace {

// A changed text reaches the window's size through layout requests posted level by level.
void settleLayouts() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

TEST_F(BoardUi, ALongDepartmentNameWrapsInsteadOfWideningTheLessonEditor) {
    focusCell(emptyCell());
    TformSCHEDULESetSchedule editor(*ctx_);
    editor.Tag = TformSCHEDULESetSchedule::kAdd;
    LessonEditorDialog dialog(editor, *ctx_);
    dialog.show();
    auto* subject = part<QComboBox>(dialog, QStringLiteral("cbSubject"));
    ASSERT_TRUE(pick(subject, firstSubject(editor)));
    settleLayouts();
    const int width = dialog.width();

    editor.Label5 = QStringLiteral("Кафедра теоретической и прикладной механики, робототехники и мехатроники "
                                   "имени первого ректора университета");
    dialog.refreshFromLogic();
    settleLayouts();
    auto* department = part<QLabel>(dialog, QStringLiteral("Label5"));
    EXPECT_EQ(dialog.width(), width);
    EXPECT_EQ(department->text(), editor.Label5);
    // Wrapped, and every line shown.
    EXPECT_GE(department->height(), 3 * department->fontMetrics().lineSpacing());
    EXPECT_GE(department->height(), department->heightForWidth(department->width()));
    saveScreenshot(dialog, QStringLiteral("lesson-editor-long-department.png"));
}

}  // namespace
}  // namespace tt::test
