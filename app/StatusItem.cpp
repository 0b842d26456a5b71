#include "app/StatusItem.h"

#include "app/PieImageFactory.h"
#include "core/widgets/SymbolIcons.h"
#include "model/break/Info.h"
#include "model/break/State.h"
#include "model/settings/SettingsAdvanced.h"
#include "model/settings/SettingsChanges.h"
#include "model/settings/SettingsOptions.h"
#include "platform/Log.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace lumivex {

namespace {

// The image in one colour, its transparency kept: for pictures drawn in one ink (symbols).
QImage tinted(const QImage& source, const QColor& color) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

// The icon in one colour with its light parts cut out, so the black and white pictures keep its
// shape (the disc with its wedge): each pixel's ink is how far it is from white, measured against
// the icon's most coloured pixel.
QImage inked(const QImage& source, const QColor& color) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const auto distance = [](QRgb pixel) { return 255 - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}); };
    int strongest = 1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(line[x]) == 255) strongest = std::max(strongest, distance(line[x]));
    }
    QImage result(image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int ink = std::min(255, distance(in[x]) * 255 / strongest);
            out[x] = qRgba(color.red(), color.green(), color.blue(), qAlpha(in[x]) * ink / 255);
        }
    }
    return result;
}

// A one-colour picture with an edge of the opposite lightness around it, so it stands out on a
// light tray bar and on a dark one alike: the program cannot know the bar's colour, and a tray host
// shows the pixels it is given as they are.
QImage withContrastEdge(const QImage& glyph, const QColor& ink) {
    const QImage source = glyph.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QColor edge = ink.lightnessF() < 0.5 ? QColor(255, 255, 255, 235) : QColor(0, 0, 0, 235);
    const QImage outline = tinted(source, edge);
    const int width = std::max(1, source.width() / 20);
    QImage result(source.size(), QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    for (int dy = -width; dy <= width; ++dy)
        for (int dx = -width; dx <= width; ++dx)
            if (dx != 0 || dy != 0) painter.drawImage(QPoint(dx, dy), outline);
    painter.drawImage(QPoint(0, 0), tinted(source, ink));
    return result;
}

// A symbolic picture in the text colour of the program's palette (which follows the desktop's
// colour scheme), edged so that it is seen on any tray bar.
QIcon symbolic(const QIcon& icon) {
    const QColor ink = QGuiApplication::palette().color(QPalette::Active, QPalette::WindowText);
    QIcon result;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        const QPixmap pixmap = icon.pixmap(QSize(side, side));
        if (!pixmap.isNull()) result.addPixmap(QPixmap::fromImage(withContrastEdge(pixmap.toImage(), ink)));
    }
    return result;
}

// The image in shades of grey, its transparency kept (a grey-scale format has none).
QImage greyed(const QImage& source) {
    QImage image = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(line[x]);
            line[x] = qRgba(grey, grey, grey, qAlpha(line[x]));
        }
    }
    return image;
}

QImage pausedImage() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(128, 128, 128));
    painter.drawRoundedRect(QRectF(8, 6, 6, 20), 2, 2);
    painter.drawRoundedRect(QRectF(18, 6, 6, 20), 2, 2);
    return image;
}

// A palm tree in one colour: a leaning trunk under five fronds.
QImage palmImage() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(77, 77, 77);
    painter.setPen(QPen(ink, 3.0, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath trunk(QPointF(12, 30));
    trunk.quadTo(QPointF(14, 18), QPointF(17, 11));
    painter.drawPath(trunk);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const QPointF crown(17, 10);
    // Each frond: a leaf from the crown to its tip, bowed out on one side and back on the other.
    const std::pair<QPointF, QPointF> fronds[] = {
        {{4, 13}, {8, 5}},  {{9, 3}, {12, 3}},  {{24, 2}, {21, 2}},
        {{30, 9}, {27, 4}}, {{28, 18}, {29, 11}},
    };
    for (const auto& [tip, bow] : fronds) {
        QPainterPath leaf(crown);
        leaf.quadTo(bow, tip);
        leaf.quadTo(crown + tip - bow, crown);
        painter.drawPath(leaf);
    }
    painter.drawEllipse(crown, 2.5, 2.5);
    return image;
}

// The program's icon; a plain disc where the resource is not built in (library users, tests).
QImage applicationImage() {
    QImage image(QStringLiteral(":/icons/AppIcon.png"));
    if (!image.isNull()) return image;
    image = QImage(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(46, 139, 87));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    return image;
}

// The popup follows its content's height: the sidebar builds its rows when it first shows, and a
// group folded or a break added while it is open changes them.
class PopoverFrame final : public QFrame {
public:
    explicit PopoverFrame(std::function<void()> fit)
        : QFrame(nullptr, Qt::Popup | Qt::FramelessWindowHint), fit_(std::move(fit)) {}

protected:
    bool event(QEvent* event) override {
        const bool result = QFrame::event(event);
        if (event->type() == QEvent::LayoutRequest && fit_) fit_();
        return result;
    }

private:
    std::function<void()> fit_;
};

}  // namespace

StatusItem::StatusItem(std::shared_ptr<SchedulerControl> scheduler, StatusItemServices services)
    : scheduler_(std::move(scheduler)), services_(std::move(services)) {
    // Symbols follow the palette: a new colour scheme draws the shown one again.
    if (qApp) qApp->installEventFilter(this);
}

bool StatusItem::eventFilter(QObject* watched, QEvent* event) {
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange && shownImage_ &&
        shownImage_->kind == StatusItemDisplay::Image::Kind::named) {
        const StatusItemDisplay::Image image = *shownImage_;
        shownImage_.reset();
        applyImage(image);
    }
    return QObject::eventFilter(watched, event);
}

StatusItem::~StatusItem() {
    deletePopover();
    delete tray_;
    delete menu_;
}

QIcon StatusItem::iconNamed(const QString& name) {
    static const QImage app = applicationImage();
    if (name == QStringLiteral("Lumivex-color")) return QIcon(QPixmap::fromImage(app));
    if (name == QStringLiteral("Lumivex-gray")) return QIcon(QPixmap::fromImage(greyed(app)));
    if (name == QStringLiteral("Lumivex-mono")) return QIcon(QPixmap::fromImage(withContrastEdge(inked(app, Qt::black), Qt::black)));
    if (name == QStringLiteral("Lumivex-white")) return QIcon(QPixmap::fromImage(withContrastEdge(inked(app, Qt::white), Qt::white)));
    // Template pictures and symbols take the palette's text colour.
    if (name == QStringLiteral("LumivexPalmTemplate")) return symbolic(QIcon(QPixmap::fromImage(palmImage())));
    if (name == QStringLiteral("StatusPausedTemplate")) return symbolic(QIcon(QPixmap::fromImage(pausedImage())));
    const QIcon themed = zarvo_symbolImage(name);
    return themed.isNull() ? QIcon(QPixmap::fromImage(app)) : symbolic(themed);
}

bool StatusItem::logChanges() const {
    const auto settings = scheduler_->settings();
    return settings && settings->changes()->logChanges();
}

void StatusItem::logAction(const char* name) const {
    if (logChanges()) log::line(QString::fromLatin1(name));
}

// ---- Showing and hiding ----

void StatusItem::showHide(bool show) {
    if (services_.fullyStarted && !services_.fullyStarted()) {
        // Not lost: done when the launch finishes, and asked again every second should nobody say so.
        if (!waitingShow_) services_.queue->asyncAfter(1.0, [this] { retryWaitingShow(); });
        waitingShow_ = show;
        return;
    }
    waitingShow_.reset();
    if (show && !prepared_) present();
    else if (!show && prepared_) remove();
}

void StatusItem::retryWaitingShow() {
    if (!waitingShow_) return;
    const bool show = *waitingShow_;
    waitingShow_.reset();
    showHide(show);
}

void StatusItem::launchFinished() { retryWaitingShow(); }

void StatusItem::present() {
    prepared_ = true;
    const std::optional<bool> available =
        services_.trayAvailable ? services_.trayAvailable() : std::optional(QSystemTrayIcon::isSystemTrayAvailable());
    // Decided when the host's state is known: an icon made now would fix which kind of tray Qt
    // shows it in before the host has been asked.
    waitingForHost_ = !available;
    if (!available) return;
    if (*available) makeIcon();
    else noTray();
}

void StatusItem::makeIcon() {
    deleteIcon();
    tray_ = new QSystemTrayIcon;
    menu_ = new QMenu;
    tray_->setContextMenu(menu_);
    // Built afresh whenever it opens, so it never needs updating while closed.
    connect(menu_, &QMenu::aboutToShow, this, [this] { quickActionsMenu(menu_); });
    quickActionsMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) statusItemClicked();
    });
    // The image is in place before the icon shows, so the tray is told of it once.
    icon_ = iconNamed(QStringLiteral("Lumivex-color"));
    shownImage_.reset();
    const auto settings = scheduler_->settings();
    if (last_.image) applyImage(*last_.image);
    else if (settings) applyImage(StatusItemDisplay::appIcon(settings->options()->statusIcon()));
    else tray_->setIcon(icon_);
    tray_->setToolTip(last_.toolTip.isEmpty() ? QStringLiteral("Lumivex") : shownToolTip());
    tray_->show();
}

void StatusItem::deleteIcon() {
    delete tray_;
    delete menu_;
}

void StatusItem::noTray() {
    hostGone_ = true;
    if (!tray_) {
        // Without a tray the item could never be clicked: the program keeps its window reachable.
        if (!loggedNoTray_) {
            log::line(QStringLiteral("No system tray is available: Lumivex keeps a window in the taskbar"));
            loggedNoTray_ = true;
        }
    } else {
        log::line(QStringLiteral("The tray host went away: Lumivex keeps a window in the taskbar"));
    }
    if (popover_) popover_->close();
    if (services_.useTaskbarEntry) services_.useTaskbarEntry();
    if (services_.revealWindow) services_.revealWindow();
}

void StatusItem::trayHostChanged(bool available) {
    // An item not shown yet reads the tray's state when it is.
    if (!prepared_) return;
    const bool waiting = waitingForHost_;
    waitingForHost_ = false;
    if (!available) {
        if (!waiting && hostGone_) return;
        noTray();
        return;
    }
    if (!waiting && !hostGone_) return;
    const bool hadIcon = !tray_.isNull();
    const bool wasGone = hostGone_;
    hostGone_ = false;
    if (hadIcon) log::line(QStringLiteral("A tray host is back: the tray item is shown again"));
    else if (wasGone) log::line(QStringLiteral("A tray host is there: the tray item is shown"));
    // A new item registers afresh with whatever watcher and host are there now.
    if (popover_) popover_->close();
    deletePopover();
    makeIcon();
    if (wasGone && services_.trayReturned) services_.trayReturned();
}

void StatusItem::remove() {
    isDismissingStatus_ = true;
    if (popover_) popover_->close();
    deletePopover();
    deleteIcon();
    prepared_ = false;
    waitingForHost_ = false;
    hostGone_ = false;
}

// ---- What it shows ----

void StatusItem::applyImage(const StatusItemDisplay::Image& image) {
    using Kind = StatusItemDisplay::Image::Kind;
    // Labels are looked at every time (the scheduler drops its cached image when the counts change);
    // the tray is told only of a real change.
    QIcon icon;
    if (image.kind == Kind::named) {
        if (shownImage_ == image) return;
        icon = iconNamed(image.name);
    } else if (image.kind == Kind::label && image.labelOf) {
        QImage label = scheduler_->labelImageForBreak(image.labelOf).value<QImage>();
        if (label.isNull()) label = PieImageFactory::shared().imageFor(*image.labelOf->document());
        if (shownImage_ == image && label == shownLabel_) return;
        shownLabel_ = label;
        icon = QIcon(QPixmap::fromImage(label));
    } else if (shownImage_ == image) {
        return;
    }
    shownImage_ = image;
    icon_ = icon;
    // A tray cannot show an empty icon: the program's own stands in for "no image".
    if (tray_) tray_->setIcon(icon.isNull() ? iconNamed(QStringLiteral("Lumivex-color")) : icon);
}

QString StatusItem::shownToolTip() const {
    // Countdowns are not legible inside a 16-24 pixel icon, so the title heads the tool tip.
    return last_.title.isEmpty() ? last_.toolTip : last_.title + QLatin1Char('\n') + last_.toolTip;
}

void StatusItem::updateForBreaks(const std::vector<std::shared_ptr<BreakBridge>>& breaks) {
    const auto settings = scheduler_->settings();
    if (!settings) return;
    StatusItemDisplay::Options options;
    options.titleKind = settings->options()->statusTitle();
    options.iconKind = settings->options()->statusIcon();
    options.statusOnlyLong = settings->options()->statusOnlyLong();
    options.logChanges = settings->changes()->logChanges();
    // The picture follows a new kind at once, also when the settings were saved before this refresh.
    options.settingsChanged = settings->haveSeenChanges() || appliedIconKind_ != options.iconKind;
    appliedIconKind_ = options.iconKind;
    last_ = StatusItemDisplay::compute(breaks, options, services_.clock->now());
    if (last_.logLine) log::line(*last_.logLine);
    if (last_.image) applyImage(*last_.image);
    if (tray_) {
        const QString toolTip = shownToolTip();
        if (tray_->toolTip() != toolTip) tray_->setToolTip(toolTip);
    }
}

// ---- Clicks and the popup ----

int StatusItem::popoverHeight(qsizetype breakCount) { return int(std::max<qsizetype>(breakCount, 2) * 76 + 338); }

bool StatusItem::shouldShowPopover() {
    const auto settings = scheduler_->settings();
    const bool dockIcon = !settings || settings->options()->showDockIcon();
    isDismissingStatus_ = false;
    if (dockIcon) {
        // With a taskbar entry the click toggles the settings window instead of the popup: a window
        // in front is closed, one behind or hidden is brought forward.
        const bool inFront = services_.inFront ? services_.inFront()
                                               : QGuiApplication::applicationState() == Qt::ApplicationActive;
        const bool visible = services_.settingsWindowVisible && services_.settingsWindowVisible();
        // A routine step of every click: for the journal, not the terminal.
        log::debug(QStringLiteral("shouldShowHandler: menu bar owning app: %1; Lumivex: %2; settings visible: %3")
                      .arg(inFront ? services_.bundleIdentifier : QStringLiteral("(another program)"),
                           services_.bundleIdentifier, visible ? QStringLiteral("1") : QStringLiteral("0")));
        if (inFront && visible) {
            if (services_.closeSettingsWindow) services_.closeSettingsWindow();
            if (services_.restorePreviousFrontApp) services_.restorePreviousFrontApp();
        } else {
            if (services_.showSettings) services_.showSettings();
            if (services_.activate) services_.activate();
        }
        return false;
    }
    if (services_.closeSettingsWindow) services_.closeSettingsWindow();
    return true;
}

void StatusItem::statusItemClicked() {
    if (popover_ && popover_->isVisible()) {
        dismissStatusItemWindow();
        return;
    }
    if (shouldShowPopover()) displayStatusItemWindow();
}

void StatusItem::deletePopover() {
    // The content is only lent: it outlives the popup.
    if (lentContent_) {
        lentContent_->hide();
        lentContent_->setParent(nullptr);
    }
    delete popover_;
}

void StatusItem::displayStatusItemWindow() {
    isDismissingStatus_ = false;
    deletePopover();
    auto* frame = new PopoverFrame([this] { placePopover(); });
    frame->setObjectName(QStringLiteral("statusView"));
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    const auto breaks = scheduler_->breaks();
    if (QWidget* content = services_.statusContent ? services_.statusContent() : nullptr) {
        lentContent_ = content;
        layout->addWidget(content);
        content->show();
    } else {
        auto* list = new QListWidget(frame);
        const Date now = services_.clock->now();
        for (const auto& item : breaks) {
            const auto& model = *item->document();
            const double due = model.state()->dates()->nextDue.timeIntervalSince(now);
            auto* row = new QListWidgetItem(
                QStringLiteral("%1\n%2").arg(model.info()->name(), model.state()->statusString()), list);
            row->setIcon(QIcon(QPixmap::fromImage(PieImageFactory::shared().imageFor(model))));
            row->setToolTip(StatusItemDisplay::statusInterval(due));
        }
        layout->addWidget(list);
    }
    auto* settingsButton = new QLabel(QStringLiteral("<a href=\"settings\">Show Lumivex…</a>"), frame);
    connect(settingsButton, &QLabel::linkActivated, this, [this] {
        dismissStatusItemWindow();
        if (services_.activate) services_.activate();
        if (services_.showSettings) services_.showSettings();
    });
    layout->addWidget(settingsButton);
    // Under the icon when the tray says where it is; else at the pointer, which just clicked it.
    const QRect trayArea = tray_ ? tray_->geometry() : QRect();
    popoverAnchor_ = trayArea.isValid() && !trayArea.isEmpty() ? trayArea : QRect(QCursor::pos(), QSize(1, 1));
    popover_ = frame;
    placePopover();
    frame->show();
    // The sidebar builds its rows as it shows: its layouts settle, and the popup fits them, before
    // the first paint.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void StatusItem::placePopover() {
    QWidget* frame = popover_;
    if (!frame) return;
    int height = std::max(popoverHeight(qsizetype(scheduler_->breaks().size())), frame->sizeHint().height());
    QPoint at = popoverAnchor_.bottomLeft();
    if (QScreen* screen = QGuiApplication::screenAt(at)) {
        const QRect area = screen->availableGeometry();
        // Taller than the screen only by scrolling inside.
        height = std::min(height, area.height());
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - 320)));
        if (at.y() + height > area.bottom()) at.setY(std::max(area.top(), popoverAnchor_.top() - height));
    }
    frame->setGeometry(QRect(at, QSize(320, height)));
}

void StatusItem::dismissStatusItemWindow() {
    isDismissingStatus_ = true;
    if (popover_) popover_->close();
}

}  // namespace lumivex
