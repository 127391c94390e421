#include "QtUserInteraction.h"

#include "LogicView.h"

#include <QApplication>
#include <QEventLoop>
#include <QHash>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

namespace tt {

namespace {

QHash<QString, QtUserInteraction::DialogFactory>& dialogRegistry() {
    static QHash<QString, QtUserInteraction::DialogFactory> registry;
    return registry;
}

QMessageBox::Icon boxIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void QtUserInteraction::registerDialog(const QString& formName, DialogFactory factory) {
    dialogRegistry().insert(formName, std::move(factory));
}

bool QtUserInteraction::hasDialog(const QString& formName) { return dialogRegistry().contains(formName); }

QtUserInteraction::QtUserInteraction(QWidget* parent) : parent_(parent) {}

QString QtUserInteraction::displayText(const QString& text) {
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return shown;
}

QString QtUserInteraction::wrappableText(const QString& text) {
    // A label wraps only where a line may break; a run of this many characters without one (a
    // long name, never a word) gets a zero-width break opportunity after each piece of it.
    constexpr int kLongRun = 60;
    constexpr int kPiece = 40;
    QString wrapped;
    wrapped.reserve(text.size());
    int run = 0;
    int sinceBreak = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isSpace()) {
            run = 0;
            sinceBreak = 0;
        } else if (run == 0) {
            // Measure the run from its start: short runs are left exactly as they are, and so
            // are addresses and paths, which the clerk copies from the box.
            while (i + run < text.size() && !text.at(i + run).isSpace())
                ++run;
            const QStringView word = QStringView(text).mid(i, run);
            if (word.contains(QLatin1Char('/')))
                run = -1;
            sinceBreak = 0;
        }
        wrapped += c;
        if (!c.isSpace() && run > kLongRun && ++sinceBreak == kPiece && i + 1 < text.size() && !text.at(i + 1).isSpace()) {
            wrapped += QChar(0x200B);
            sinceBreak = 0;
        }
    }
    return wrapped;
}

QWidget* QtUserInteraction::ownerForNewWindow() const {
    // A box asked for from inside a modal dialog must stay above that dialog.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (parent_ && parent_->isVisible())
        return parent_;
    return nullptr;
}

MsgResult QtUserInteraction::ask(const Message& message) {
    QMessageBox box(ownerForNewWindow());
    box.setWindowTitle(message.caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(wrappableText(displayText(message.text)));
    // File paths and addresses in a message are for the clerk to copy.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    box.setIcon(boxIcon(message.icon));

    struct Choice {
        QMessageBox::StandardButton standard;
        MsgResult result;
        const char16_t* text;
    };
    QList<Choice> choices;
    switch (message.buttons) {
    case MsgButtons::Ok:
        choices = {{QMessageBox::Ok, MsgResult::Ok, u"OK"}};
        break;
    case MsgButtons::OkCancel:
        choices = {{QMessageBox::Ok, MsgResult::Ok, u"OK"}, {QMessageBox::Cancel, MsgResult::Cancel, u"&Отмена"}};
        break;
    case MsgButtons::YesNo:
        choices = {{QMessageBox::Yes, MsgResult::Yes, u"&Да"}, {QMessageBox::No, MsgResult::No, u"&Нет"}};
        break;
    }
    QHash<QAbstractButton*, MsgResult> results;
    for (const Choice& choice : choices) {
        QPushButton* button = box.addButton(choice.standard);
        button->setText(QString::fromUtf16(choice.text));
        results.insert(button, choice.result);
        if (choice.result == message.defaultButton)
            box.setDefaultButton(button);
    }
    // Escape and the close box answer with the last button: Cancel, No, or the only OK.
    QAbstractButton* escape = results.key(choices.last().result);
    box.setEscapeButton(escape);
    if (!message.extraButton.isEmpty())
        results.insert(box.addButton(message.extraButton, QMessageBox::ActionRole), MsgResult::Extra);

    box.exec();
    return results.value(box.clickedButton(), choices.last().result);
}

int QtUserInteraction::showModal(ModalDialog& dialog) {
    const auto it = dialogRegistry().constFind(dialog.formName());
    std::unique_ptr<QDialog> window;
    if (it != dialogRegistry().constEnd())
        window = (*it)(dialog, ownerForNewWindow());
    if (!window) {
        ShowErrorMessage(QStringLiteral("Окно «%1» пока недоступно в этой версии программы.").arg(dialog.formName()));
        dialog.closeWith(mrCancel);
        return mrCancel;
    }
    // The logic may already have decided while the window was being made.
    if (!dialog.closed())
        window->exec();
    if (!dialog.closed())
        dialog.closeWith(mrCancel);
    return dialog.ModalResult;
}

namespace {

// xdg-open answers once the desktop has found a program for the address (and failed with exit
// code 3 or 4 when there is none); without a desktop session it runs that program in its own
// place and answers only when the program ends, so an opener still running after a moment has
// done its work.
constexpr int kOpenerAnswerMs = 1500;

bool openWithDesktop(const QString& target) {
    auto* opener = new QProcess;
    opener->setProgram(QStringLiteral("xdg-open"));
    opener->setArguments({target});
    opener->setStandardOutputFile(QProcess::nullDevice());
    opener->setStandardErrorFile(QProcess::nullDevice());
    opener->start();
    if (!opener->waitForStarted(3000)) {
        delete opener;
        return false;
    }
    QEventLoop loop;
    QObject::connect(opener, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(kOpenerAnswerMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (opener->state() != QProcess::NotRunning) {
        // The program it started stays open as long as the clerk wants, also after the editor
        // ends: the process object is left to it (deleting it would end the program).
        QObject::connect(opener, &QProcess::finished, opener, &QObject::deleteLater);
        return true;
    }
    const bool opened = opener->exitStatus() == QProcess::NormalExit && opener->exitCode() == 0;
    delete opener;
    return opened;
}

}  // namespace

bool QtUserInteraction::openUrl(const QString& url) { return openWithDesktop(url); }

bool QtUserInteraction::openFile(const QString& path) { return openWithDesktop(path); }

void QtUserInteraction::beginProgress(const QString& title, int steps) {
    // One progress window at a time: a window still open would become the new one's owner (it is
    // the active modal window) and take the new one with it when it is closed.
    progress_.reset();
    progress_ = std::make_unique<QProgressDialog>(title, QStringLiteral("Отмена"), 0, std::max(steps, 1), ownerForNewWindow());
    progress_->setWindowTitle(title);
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    progress_->setValue(0);
    QCoreApplication::processEvents();
}

void QtUserInteraction::setProgressSteps(int steps) {
    if (progress_)
        progress_->setMaximum(std::max(steps, 1));
}

bool QtUserInteraction::progress(int done, const QString& what) {
    if (!progress_)
        return true;
    progress_->setLabelText(what);
    progress_->setValue(std::min(done, progress_->maximum()));
    QCoreApplication::processEvents();
    return !progress_->wasCanceled();
}

void QtUserInteraction::endProgress() { progress_.reset(); }

void QtUserInteraction::repaint() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* view = dynamic_cast<LogicView*>(window))
            view->refreshFromLogic();
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void QtUserInteraction::sleep(int milliseconds) {
    // The logic is in the middle of a handler: the user's clicks must wait until it returns.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tt
