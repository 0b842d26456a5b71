#pragma once

#include <QList>
#include <QUrl>

#include <optional>

namespace lumivex {

// Which of a view's own loads the engine's reports belong to. Each load the view begins takes the
// next number; a navigation the page refused is kept with the number of the load it came in,
// since the engine tells of it (as a load that started and stopped) only later, perhaps after the
// view has begun another load.
class PageLoads {
public:
    // The view begins a load of its own: its number.
    quint64 begin();
    // The view's own load has ended (reported to its owner).
    void end() { pending_ = false; }
    quint64 current() const { return current_; }
    // Whether the load of this number is the view's latest and has not ended yet.
    bool isPending(quint64 load) const { return pending_ && load == current_; }

    // The page refused to go to the address during the current load.
    void refuse(const QUrl& url);
    // Whether the engine's report on the address is about a refusal not told of in full yet.
    bool isRefusal(const QUrl& url) const;
    // The engine's last report on a refused address: the load it was refused in, and the refusal
    // is forgotten; none when the address was not refused.
    std::optional<quint64> takeRefusal(const QUrl& url);

private:
    struct Refusal {
        QUrl url;
        quint64 load = 0;
    };
    // Refusals whose last report has not come; a page that keeps trying cannot make it grow.
    static constexpr qsizetype mostRefusals = 16;

    quint64 current_ = 0;
    bool pending_ = false;
    QList<Refusal> refusals_;
};

}  // namespace lumivex
