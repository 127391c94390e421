/*
 * Fixed message boxes built on the abstract ask(): each wrapper fills a Message with its own
 * caption, icon, buttons and default button and hands it to whichever implementation of ask() the
 * object has, so the widget layer and a scripted test answer the same calls.
 */
#include "UserInteraction.h"

namespace tt {

void UserInteraction::ShowErrorMessage(const QString& text) {
    ask({text, QStringLiteral("Ошибка"), MsgIcon::Error, MsgButtons::Ok, MsgResult::Ok, {}});
}

void UserInteraction::ShowInfoMessage(const QString& text) {
    ask({text, QStringLiteral("Информация"), MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok, {}});
}

bool UserInteraction::confirmYesNo(const QString& text) {
    return ask({text, QStringLiteral("Подтверждение"), MsgIcon::Question, MsgButtons::YesNo, MsgResult::No, {}}) ==
           MsgResult::Yes;
}

bool UserInteraction::confirmOkCancel(const QString& text) {
    // The default button is Ok here, while confirmYesNo makes No the default.
    return ask({text, QStringLiteral("Внимание!!!"), MsgIcon::None, MsgButtons::OkCancel, MsgResult::Ok, {}}) == MsgResult::Ok;
}

MsgResult UserInteraction::infoWithOffer(const QString& text, const QString& offer) {
    return ask({text, QStringLiteral("Информация"), MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok, offer});
}

MsgResult UserInteraction::confirmOkCancelWithOffer(const QString& text, const QString& offer) {
    return ask({text, QStringLiteral("Внимание!!!"), MsgIcon::None, MsgButtons::OkCancel, MsgResult::Ok, offer});
}

void UserInteraction::notice(const QString& text, const QString& caption) {
    ask({text, caption, MsgIcon::Information, MsgButtons::Ok, MsgResult::Ok, {}});
}

}  // namespace tt
