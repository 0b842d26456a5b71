/*
 * Builds the widgets of the Schedule page once and afterwards only shows, hides and refreshes
 * them. The constructor stacks the sections in a scrollable column and connects both model signals
 * to apply(), which reads the break, its schedule and the open state and decides which sections
 * are visible. The constructor does not call apply() itself, so the page first matches the model
 * when its creator calls it or a signal arrives. An event filter on the column and its tagged rows
 * runs separately and passes the column to the highlighter again after layout and visibility
 * events.
 */
#include "settings-ui/schedule/ScheduleView.h"

#include "core/widgets/SymbolIcons.h"
#include "settings-ui/base/SettingsHighlighter.h"
#include "settings-ui/schedule/ScheduleBasicsView.h"
#include "settings-ui/schedule/ScheduleHighlightViews.h"
#include "settings-ui/schedule/ScheduleNaturalView.h"
#include "settings-ui/schedule/SchedulePageModel.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

QFrame* scheduleDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

}  // namespace

ScheduleView::ScheduleView(SchedulePageModel* model, std::shared_ptr<SettingsHighlighter> highlighter, QWidget* parent)
    : QScrollArea(parent), model_(model), highlighter_(std::move(highlighter)) {
    setObjectName(QStringLiteral("scheduleView"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns and deletes it.
    content_ = new QWidget;
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(20, 20, 20, 20);
    stack->setSpacing(10);
    basics_ = new ScheduleBasicsView(model, content_);
    divider_ = scheduleDivider(content_);
    moreOptions_ = new QToolButton(content_);
    moreOptions_->setObjectName(QStringLiteral("moreOptionsButton"));
    moreOptions_->setAutoRaise(true);
    moreOptions_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    moreOptions_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    moreOptions_->setToolTip(QStringLiteral("Show or hide options for natural breaks, break priority, and what happens "
                                            "when this break is due."));
    // The click only flips the flag in the model. The view follows when showsMoreOptionsChanged
    // reaches apply(), so a change made elsewhere takes the same path.
    connect(moreOptions_, &QToolButton::clicked, this,
            [this] { model_->setShowsMoreOptions(!model_->showsMoreOptions()); });
    natural_ = new ScheduleNaturalView(model, content_);
    priorityNote_ = new QLabel(QStringLiteral("Drag the breaks to order in priority, top to bottom."), content_);
    priorityNote_->setForegroundRole(QPalette::PlaceholderText);
    naturalDivider_ = scheduleDivider(content_);
    due_ = new ScheduleDueView(model, content_);
    for (QWidget* w : {static_cast<QWidget*>(basics_), static_cast<QWidget*>(divider_),
                       static_cast<QWidget*>(moreOptions_), static_cast<QWidget*>(natural_),
                       static_cast<QWidget*>(priorityNote_), static_cast<QWidget*>(naturalDivider_),
                       static_cast<QWidget*>(due_)})
        stack->addWidget(w);
    stack->addStretch();
    setWidget(content_);

    // Every tagged row reports its layout, showing and hiding.
    content_->installEventFilter(this);
    // findChildren sees only the widgets that exist now, so this has to stay after all sections
    // are built. A tagged row created later would not be watched.
    for (QWidget* row : content_->findChildren<QWidget*>())
        if (!scheduleHighlightPaths(row).isEmpty()) row->installEventFilter(this);
    connect(model, &SchedulePageModel::changed, this, &ScheduleView::apply);
    connect(model, &SchedulePageModel::showsMoreOptionsChanged, this, &ScheduleView::apply);
}

void ScheduleView::apply() {
    const auto& item = model_->breakItem();
    content_->setVisible(item != nullptr);
    // schedule() may be used only while a break is shown, so this return must stay ahead of it.
    if (!item) return;
    const auto& schedule = model_->schedule();
    basics_->apply();
    const bool further = schedule.kind() != Break::Schedule::Kind::manually;
    const bool open = model_->showsMoreOptions();
    divider_->setVisible(further);
    moreOptions_->setVisible(further);
    moreOptions_->setText(open ? QStringLiteral("Hide More Options") : QStringLiteral("Show More Options"));
    moreOptions_->setIcon(zarvo_symbolImage(open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right")));
    // The natural-break rows need a repeating schedule as well. With the options open, a break
    // that does not repeat gets the due section alone.
    const bool natural = further && open && schedule.isRepeating();
    natural_->setVisible(natural);
    priorityNote_->setVisible(natural);
    naturalDivider_->setVisible(natural);
    if (natural) natural_->apply();
    due_->setVisible(further && open);
    if (further && open) due_->apply();
}

bool ScheduleView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest: registerHighlightTargets(); break;
    default: break;
    }
    // The events are observed, not consumed. The scroll area filters its own content widget too
    // and updates its scroll bars on a resize, so the base must still see them.
    return QScrollArea::eventFilter(watched, event);
}

void ScheduleView::registerHighlightTargets() {
    // Without a highlighter the page works as usual and nothing is registered.
    if (highlighter_) registerScheduleHighlightTargets(*highlighter_, content_);
}

}  // namespace lumivex
