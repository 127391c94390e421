#pragma once
// A numbered child window of the main window (its logic object). The catalogue of the numbered
// windows that the dispatcher opens is windows/WindowCatalogue.h.

#include <QString>
#include <functional>
#include <memory>

namespace tt {

class AppContext;
struct Change;

class ChildWindow {
public:
    ChildWindow(AppContext& ctx, int number, QString caption);
    virtual ~ChildWindow();
    ChildWindow(const ChildWindow&) = delete;
    ChildWindow& operator=(const ChildWindow&) = delete;

    int number() const { return number_; }
    const QString& caption() const { return caption_; }

    virtual void FormShow() {}
    // Empties the window's registry slot; the window is freed after it.
    virtual void FormClose();

    // Windows that show lessons follow the changes other clerks make (the context's change
    // feed): each change that affectedBy() accepts calls refreshForChange(), then onLiveRefresh
    // (the widget shows the new state). Subscribed once, until the window is freed.
    void followChanges();
    virtual bool affectedBy(const Change& change) const;
    virtual void refreshForChange() {}
    std::function<void()> onLiveRefresh;

protected:
    AppContext& ctx;

private:
    int number_;
    int feedToken_ = 0;
    quint64 refreshedBatch_ = 0;
    QString caption_;
};

// The caption of the numbered window, empty for numbers outside 1..9.
QString childWindowCaption(int number);

}  // namespace tt
