/*
 * Lays items out from left to right and wraps them onto further lines when the width runs out.
 * Lead items stand at the left of the first line and trailing items at its right, with the others
 * flowing between them. One routine does the whole calculation: measuring runs it without touching
 * the items and caches the result by width, and setting the geometry runs it again to place them.
 * A change to the items or settings has to invalidate the layout, or the cached sizes go stale.
 */
#include "settings-ui/base/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace lumivex {

namespace {

using Role = FlowLayout::Role;

// Fill and stretch items grow whatever their widget says; a body item grows only if its widget
// expands sideways.
bool grows(const QLayoutItem* item, Role role) {
    return role == Role::fill || role == Role::stretch || (item->expandingDirections() & Qt::Horizontal);
}

// A sideways pass over a few widths of a resize is all the cache needs to hold.
constexpr int cachedWidths = 8;

}  // namespace

FlowLayout::FlowLayout(QWidget* parent, int spacing, int lineSpacing)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items. Deleting a QWidgetItem leaves its widget alone; that belongs to
    // its parent widget.
    for (const Entry& entry : entries_) delete entry.item;
}

void FlowLayout::addWidget(QWidget* widget, Role role) {
    // Gives the widget the layout's parent widget as its parent, which QLayout expects before the
    // item is added.
    addChildWidget(widget);
    addItem(new QWidgetItem(widget), role);
}

void FlowLayout::addItem(QLayoutItem* item, Role role) {
    entries_.append({item, role});
    invalidate();
}

// Items that arrive through the plain QLayout interface have no role and flow as body.
void FlowLayout::addItem(QLayoutItem* item) { addItem(item, Role::body); }

void FlowLayout::setSpacing(int spacing) {
    spacing_ = spacing;
    invalidate();
}

void FlowLayout::setTrailingSpacing(int spacing) {
    trailingSpacing_ = spacing;
    invalidate();
}

void FlowLayout::setAlignTop(bool top) {
    alignTop_ = top;
    invalidate();
}

void FlowLayout::setWrappedLinesToTheRight(bool right) {
    wrappedRight_ = right;
    invalidate();
}

void FlowLayout::setWrappedLinesUnderTrailing(bool under) {
    wrappedUnderTrailing_ = under;
    invalidate();
}

int FlowLayout::count() const { return int(entries_.size()); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < entries_.size() ? entries_[index].item : nullptr;
}

// Ownership of the item passes to the caller. An index out of range gives null, which is how the
// usual loop that empties a layout ends.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= entries_.size()) return nullptr;
    QLayoutItem* item = entries_.takeAt(index).item;
    invalidate();
    return item;
}

Qt::Orientations FlowLayout::expandingDirections() const {
    for (const Entry& entry : entries_)
        if (!entry.item->isEmpty() && grows(entry.item, entry.role)) return Qt::Horizontal;
    return {};
}

// An invalid QSize marks a hint as not yet worked out, so the next request computes it again.
void FlowLayout::invalidate() {
    byWidth_.clear();
    sizeHint_ = QSize();
    minimumSize_ = QSize();
    QLayout::invalidate();
}

// The reference points into the cache, and a later call for another width may clear it. Read what
// is needed from it before measuring again.
const FlowLayout::Measure& FlowLayout::measured(int width) const {
    auto found = byWidth_.constFind(width);
    if (found != byWidth_.constEnd()) return *found;
    // The ninth distinct width empties the cache as a whole; no order of use is kept.
    if (byWidth_.size() >= cachedWidths) byWidth_.clear();
    return *byWidth_.insert(width, arrange(QRect(0, 0, width, 0), false));
}

int FlowLayout::heightForWidth(int width) const { return measured(width).height; }

// Counted from the layout's top edge, so the top margin is in and the bottom one is not.
int FlowLayout::firstLineHeight(int width) const { return measured(width).firstLine + contentsMargins().top(); }

QSize FlowLayout::minimumSize() const {
    if (minimumSize_.isValid()) return minimumSize_;
    // The lead, then the widest of the others at its least, and on the first line the first of
    // them beside the trailing items; as tall as the lines are at that width.
    const int trailingGap = trailingSpacing_ < 0 ? spacing_ : trailingSpacing_;
    int lead = 0, first = -1, body = 0, trailing = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const int least = entry.item->minimumSize().width();
        // A lead item brings the gap after it and a trailing item the gap before it, so both sums
        // already include their distance to the body.
        if (entry.role == Role::lead) lead += least + spacing_;
        else if (entry.role == Role::trailing) trailing += trailingGap + least;
        else if (first < 0) first = least;
        else body = std::max(body, least);
    }
    // Still -1 when there is no body item, which must not take a pixel off the width.
    first = std::max(first, 0);
    // Take a first body item of 40, another of 70 and trailing items of 36 with their gap. If
    // wrapped lines may run under the trailing items, 76 is enough; otherwise the 70 must also fit
    // beside them, which makes 106.
    const int widest = wrappedUnderTrailing_ ? std::max(first + trailing, body) : std::max(first, body) + trailing;
    const QMargins m = contentsMargins();
    const int width = m.left() + lead + widest + m.right();
    minimumSize_ = {width, heightForWidth(width)};
    return minimumSize_;
}

QSize FlowLayout::sizeHint() const {
    if (sizeHint_.isValid()) return sizeHint_;
    // Everything on one line at its preferred width.
    const int trailingGap = trailingSpacing_ < 0 ? spacing_ : trailingSpacing_;
    int width = 0;
    bool first = true;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const int hint = entry.item->sizeHint().expandedTo(entry.item->minimumSize()).width();
        // A trailing item brings its gap even when it comes first, as it does in arrange.
        width += hint + (entry.role == Role::trailing ? trailingGap : first ? 0 : spacing_);
        first = false;
    }
    const QMargins m = contentsMargins();
    width += m.left() + m.right();
    sizeHint_ = {width, heightForWidth(width)};
    return sizeHint_;
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // The cache is passed by because the items have to be placed, not just measured.
    lines_ = arrange(rect, true).lines;
}

// Works in four steps: size the lead and trailing items, break the others into lines, share out
// the spare width, then stack the lines from the top. The height of the rect is not used, so
// measuring can pass 0. Without apply no item is moved.
FlowLayout::Measure FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int trailingGap = trailingSpacing_ < 0 ? spacing_ : trailingSpacing_;
    struct Placed {
        QLayoutItem* item;
        int width;
        bool grows;
        int height = 0;
        int offset = 0;
    };
    const auto heightAt = [](const QLayoutItem* item, int width) {
        const int height = item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
        // The upper bound is raised to the minimum because std::clamp requires bounds that do not
        // cross.
        return std::clamp(height, item->minimumSize().height(), std::max(item->minimumSize().height(), item->maximumSize().height()));
    };
    QList<Placed> lead, trailing;
    int leadWidth = 0, trailingWidth = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty()) continue;
        const int width = entry.item->sizeHint().expandedTo(entry.item->minimumSize()).boundedTo(entry.item->maximumSize()).width();
        if (entry.role == Role::lead) {
            lead.append({entry.item, width, false, heightAt(entry.item, width)});
            leadWidth += width + spacing_;
        } else if (entry.role == Role::trailing) {
            trailing.append({entry.item, width, false, heightAt(entry.item, width)});
            trailingWidth += trailingGap + width;
        }
    }
    const int bodyLeft = area.left() + leadWidth;
    const int bodyWidth = std::max(0, area.width() - leadWidth - trailingWidth);
    const auto lineWidth = [&](qsizetype line) {
        // With an area of 300, a lead of 50 and trailing items of 80, the first line has 170.
        // Later lines have 250 if they may run under the trailing items, and 170 otherwise.
        return line > 0 && wrappedUnderTrailing_ ? std::max(0, area.width() - leadWidth) : bodyWidth;
    };

    // Fill the lines in order: an item goes to the next line when its own has no room for it.
    QList<QList<Placed>> lines(1);
    int used = 0;
    for (const Entry& entry : entries_) {
        if (entry.item->isEmpty() || entry.role == Role::lead || entry.role == Role::trailing) continue;
        const auto widthOn = [&](qsizetype line) {
            const int room = lineWidth(line);
            // An item wider than the line is cut to its room, so it cannot run past the line's
            // end. Fill and stretch items start from their least width here and get more only once
            // the lines are settled.
            const int least = std::min(entry.item->minimumSize().width(), room);
            const int preferred = std::clamp(entry.item->sizeHint().boundedTo(entry.item->maximumSize()).width(), least, std::max(least, room));
            return entry.role == Role::body ? preferred : least;
        };
        int width = widthOn(lines.size() - 1);
        const int gap = lines.last().isEmpty() ? 0 : spacing_;
        // An item that is first on its line stays there however wide it is, so no line is left
        // empty. With 200 of room and a gap of 6, items of 90 and 80 use 176; one of 60 would need
        // 242 and wraps.
        if (!lines.last().isEmpty() && used + gap + width > lineWidth(lines.size() - 1)) {
            lines.append(QList<Placed>());
            used = 0;
            // The new line may have more room than the first, so the width is worked out again.
            width = widthOn(lines.size() - 1);
        }
        used += (lines.last().isEmpty() ? 0 : spacing_) + width;
        lines.last().append({entry.item, width, grows(entry.item, entry.role)});
    }
    // What a line leaves goes to what grows on it, shared out evenly up to each one's most.
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QList<Placed>& line = lines[n];
        int taken = spacing_ * std::max<int>(0, int(line.size()) - 1);
        for (const Placed& placed : line) taken += placed.width;
        int spare = std::max(0, lineWidth(n) - taken);
        QList<Placed*> growing;
        for (Placed& placed : line)
            if (placed.grows) growing.append(&placed);
        for (qsizetype left = growing.size(); left > 0 && spare > 0; --left) {
            Placed& placed = *growing[growing.size() - left];
            // What one item cannot take is left for those after it: with 100 spare and three
            // items, the first able to take just 10, the others get 45 each. Rounding remainders
            // move on the same way, so 10 is shared as 3, 3 and 4.
            const int share = std::min(spare / int(left), std::max(0, placed.item->maximumSize().width() - placed.width));
            placed.width += share;
            spare -= share;
        }
        // Moving the first item moves the whole line, since the positions of the rest follow from
        // it.
        if (wrappedRight_ && growing.isEmpty() && !line.isEmpty() && n > 0) line.first().offset = spare;
        // Heights wait until the widths are final, because wrapped text gets lower as it gets
        // wider.
        for (Placed& placed : line) placed.height = heightAt(placed.item, placed.width);
    }

    const auto tallest = [](const QList<Placed>& items) {
        int height = 0;
        for (const Placed& placed : items) height = std::max(height, placed.height);
        return height;
    };
    Measure measure;
    int y = area.top();
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QList<Placed>& line = lines[n];
        // The first line counts even without body items, because the lead and trailing items stand
        // on it.
        if (n > 0 && line.isEmpty()) continue;
        int height = tallest(line);
        if (n == 0) height = std::max({height, tallest(lead), tallest(trailing)});
        if (n > 0) y += lineSpacing_;
        else measure.firstLine = height;
        ++measure.lines;
        if (apply) {
            const auto place = [&](const Placed& placed, int x) {
                const int h = std::min(height, placed.height);
                // Unless aligned to the top, an item is centred in its line: one of 20 in a line
                // of 30 starts 5 down.
                placed.item->setGeometry(QRect(x, alignTop_ ? y : y + (height - h) / 2, placed.width, h));
            };
            int x = bodyLeft;
            for (const Placed& placed : line) {
                x += placed.offset;
                place(placed, x);
                x += placed.width + spacing_;
            }
            if (n == 0) {
                x = area.left();
                for (const Placed& placed : lead) {
                    place(placed, x);
                    x += placed.width + spacing_;
                }
                // Starts far enough left for the gaps and widths to end exactly at the right edge.
                x = area.left() + area.width() - trailingWidth;
                for (const Placed& placed : trailing) {
                    place(placed, x + trailingGap);
                    x += trailingGap + placed.width;
                }
            }
        }
        y += height;
    }
    const QMargins m = contentsMargins();
    // The line positions leave the margins out, so both are added to give the full height that a
    // parent layout asks for.
    measure.height = y - area.top() + m.top() + m.bottom();
    return measure;
}

}  // namespace lumivex
