/*
 * Fills the slot list from LessonSlotFinder for the lesson the opener set, counts how many places
 * fit, and tracks the chosen slot and auditory. FormShow must run first, because gridSlotsClick,
 * rowTexts and cmdApplyClick all read places. Selecting a slot rebuilds the auditory texts that
 * auditoryIndex points into. Applying copies the chosen day, pair and auditory into the picked
 * fields and closes with OK.
 */
#include "frmSlotChoice.h"

#include "base/ScheduleCodes.h"
#include "shell/UnitCommon.h"

namespace tt {

TformSlotChoice::TformSlotChoice(AppContext& ctx) : ctx_(ctx) {}

QStringList TformSlotChoice::columns() {
    return {QStringLiteral("День"), QStringLiteral("Пара"), QStringLiteral("Подходит"), QStringLiteral("Аудитория или причина")};
}

// row must be a valid index of places. A fitting slot shows its first auditory and an unfitting
// one shows its reason; either way, the slot the lesson holds now gets a marker.
QStringList TformSlotChoice::rowTexts(int row) const {
    const SlotOption& o = places.at(row);
    QString detail;
    if (o.fits)
        detail = o.auditories.isEmpty() ? QStringLiteral("без аудитории") : o.auditories.first().number;
    else
        detail = o.reason();
    if (o.current)
        detail += QStringLiteral(" (сейчас здесь)");
    return {codes::weekDayName(o.day), QString::number(o.pair), o.fits ? QStringLiteral("да") : QStringLiteral("нет"), detail};
}

void TformSlotChoice::FormShow() {
    rankingRule = LessonSlotFinder::rankingRule();
    try {
        // A read error ends the dialog as cancelled, so the picked fields keep their defaults.
        places = LessonSlotFinder(ctx_.DM).find(lesson, lessonId, checkSubGroup);
    } catch (const SqlError& e) {
        ctx_.ShowErrorMessage(QStringLiteral("Ошибка при чтении расписания:\r\n<<") + e.message() + QStringLiteral(">>"));
        closeWith(mrCancel);
        return;
    }
    int fitting = 0;
    for (const SlotOption& o : places)
        fitting += o.fits ? 1 : 0;
    summary = fitting == 0 ? QStringLiteral("Свободных мест для занятия нет.")
                           : QStringLiteral("Мест, где занятие помещается: %1.").arg(fitting);
    // Selecting the first row fills the auditory list at once; an empty result leaves nothing
    // selected.
    gridSlotsClick(places.isEmpty() ? -1 : 0);
}

void TformSlotChoice::gridSlotsClick(int row) {
    // Any row outside the list, e.g. -1, clears the selection and the auditory list together.
    slotIndex = row >= 0 && row < places.size() ? row : -1;
    auditoryTexts.clear();
    if (slotIndex >= 0)
        for (const SlotAuditory& a : places.at(slotIndex).auditories)
            auditoryTexts << (a.buildingName.isEmpty() ? a.number : a.number + QStringLiteral(" — ") + a.buildingName);
    auditoryIndex = auditoryTexts.isEmpty() ? -1 : 0;
}

void TformSlotChoice::cmdApplyClick() {
    if (slotIndex < 0) {
        ctx_.ShowInfoMessage(QStringLiteral("Выберите время занятия."));
        return;
    }
    const SlotOption& o = places.at(slotIndex);
    if (!o.fits) {
        ctx_.ShowInfoMessage(QStringLiteral("В это время занятие поставить нельзя: ") + o.reason() + QLatin1Char('.'));
        return;
    }
    pickedDay = o.day;
    pickedPair = o.pair;
    // An auditory index out of range leaves the picked auditory fields as they were, 0 and empty
    // unless set before.
    if (auditoryIndex >= 0 && auditoryIndex < o.auditories.size()) {
        pickedAuditoryId = o.auditories.at(auditoryIndex).id;
        pickedAuditoryName = o.auditories.at(auditoryIndex).number;
    }
    closeWith(mrOk);
}

}  // namespace tt
