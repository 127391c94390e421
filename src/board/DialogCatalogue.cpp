/*
 * Builds the board's modal dialogs by window name from a table of makers. Each call creates a new
 * dialog bound to the given context, and the caller owns the returned pointer. A name that is not
 * in the table gives nullptr, and the board reports that to the clerk.
 */
#include "DialogCatalogue.h"

#include "lesson/frmSCHEDULEChangeAuditory.h"
#include "lesson/frmSCHEDULEDeleteSchedule.h"
#include "lesson/frmSCHEDULESetSchedule.h"
#include "views/frmSCHEDULECheckAuditoryEngagement.h"

#include <functional>
#include <map>

namespace tt {

std::unique_ptr<ModalDialog> createDialog(const QString& formName, AppContext& ctx) {
    using Maker = std::function<std::unique_ptr<ModalDialog>(AppContext&)>;
    // The table is built once, on the first call, because it is a function-local static. Lookup is
    // an exact QString comparison, so a name that differs in any letter or in case finds nothing.
    static const std::map<QString, Maker> makers{
        {QStringLiteral("TformSCHEDULESetSchedule"), [](AppContext& c) { return std::make_unique<TformSCHEDULESetSchedule>(c); }},
        {QStringLiteral("TformSCHEDULEDeleteSchedule"),
         [](AppContext& c) { return std::make_unique<TformSCHEDULEDeleteSchedule>(c); }},
        {QStringLiteral("TformSCHEDULEChangeAuditory"),
         [](AppContext& c) { return std::make_unique<TformSCHEDULEChangeAuditory>(c); }},
        {QStringLiteral("TformSCHEDULECheckAuditoryEngagement"),
         [](AppContext& c) { return std::make_unique<TformSCHEDULECheckAuditoryEngagement>(c); }},
    };
    const auto it = makers.find(formName);
    // it->second(ctx) calls the maker, so every lookup builds a fresh dialog. Nothing is cached
    // between calls.
    return it == makers.end() ? nullptr : it->second(ctx);
}

}  // namespace tt
