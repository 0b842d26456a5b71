#include "breakhelper/windows/BreakWindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <xcb/xcb.h>

namespace lumivex {
namespace {

// The offscreen platform keeps no opacity and no stacking and warns on every change; the alpha is
// kept here anyway.
bool platformStacksWindows() {
    static const bool takes = QGuiApplication::platformName() != QLatin1String("offscreen");
    return takes;
}

// On X11, the workspace "all" (0xFFFFFFFF) keeps the window in view when the user switches
// workspaces; set before the window is mapped, as window managers read it then.
void showOnEveryWorkspace(QWidget& widget) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return;
    const QByteArray name = "_NET_WM_DESKTOP";
    auto* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.constData()), nullptr);
    if (!atom) return;
    const uint32_t all = 0xFFFFFFFF;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(widget.winId()), atom->atom,
                        XCB_ATOM_CARDINAL, 32, 1, &all);
    free(atom);
}

}  // namespace

AlphaWindow::AlphaWindow(Qt::WindowFlags flags, bool animatesOpacity)
    : QWidget(nullptr, flags), animatesOpacity_(animatesOpacity) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (platformStacksWindows()) setWindowOpacity(0.0);
}

void AlphaWindow::placeOn(QScreen* screen, const QRect& frame) {
    setGeometry(frame);
    // A native window first, so it is created on that screen (X screens of one server differ).
    winId();
    if (screen && windowHandle()) windowHandle()->setScreen(screen);
    setGeometry(frame);
    showOnEveryWorkspace(*this);
}

void AlphaWindow::stayAbove(AlphaWindow& owner) {
    winId();
    owner.winId();
    QWindow* handle = windowHandle();
    QWindow* ownerHandle = owner.windowHandle();
    if (!handle || !ownerHandle || handle->transientParent() == ownerHandle) return;
    // Window managers read the owner when a window is mapped (some only then): one already on
    // screen is mapped again with it.
    const bool shown = isVisible();
    if (shown) hide();
    handle->setTransientParent(ownerHandle);
    if (shown) {
        show();
        if (platformStacksWindows()) raise();
    }
}

void AlphaWindow::orderFront() {
    orderedIn_ = true;
    closed_ = false;
    updateVisibility();
    if (isVisible() && platformStacksWindows()) raise();
}

void AlphaWindow::orderOut() {
    orderedIn_ = false;
    updateVisibility();
}

void AlphaWindow::closeWindow() {
    orderedIn_ = false;
    closed_ = true;
    close();
}

void AlphaWindow::setAlpha(double alpha) {
    alpha_ = alpha;
    if (platformStacksWindows()) setWindowOpacity(alpha);
    updateVisibility();
}

void AlphaWindow::setIgnoresMouseEvents(bool ignores) {
    ignoresMouse_ = ignores;
    if (QWindow* handle = windowHandle())
        handle->setFlag(Qt::WindowTransparentForInput, ignores);
    else
        setWindowFlag(Qt::WindowTransparentForInput, ignores);
}

void AlphaWindow::present() { show(); }

void AlphaWindow::updateVisibility() {
    const bool wanted = orderedIn_ && (animatesOpacity_ || alpha_ > 0.0);
    if (wanted && !isVisible()) {
        present();
        if (platformStacksWindows()) raise();
    } else if (!wanted && isVisible()) {
        hide();
    }
}

BreakWindow::BreakWindow(const QColor& background, bool animatesOpacity)
    : AlphaWindow(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool |
                      Qt::WindowTransparentForInput,
                  animatesOpacity),
      background_(background) {
    setIgnoresMouseEvents(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("breakWindowNotice"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setTextFormat(Qt::PlainText);
    notice_->setContentsMargins(48, 0, 48, 0);
    // Readable on the tint, whatever its colour.
    QPalette palette = notice_->palette();
    palette.setColor(QPalette::WindowText, background.lightnessF() > 0.55 ? QColor(0, 0, 0, 200) : QColor(255, 255, 255, 220));
    notice_->setPalette(palette);
    QFont font = notice_->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    notice_->setFont(font);
    notice_->hide();
    layout->addWidget(notice_);
}

void BreakWindow::setNotice(const QString& text) {
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

QString BreakWindow::notice() const { return notice_->isHidden() ? QString() : notice_->text(); }

void BreakWindow::setContent(QWidget* content) {
    if (content_ && content_ != content) {
        layout()->removeWidget(content_);
        content_->setParent(nullptr);
    }
    content_ = content;
    if (content) layout()->addWidget(content);
}

bool BreakWindow::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate && activated) QTimer::singleShot(0, this, [this] {
        if (activated) activated();
    });
    return AlphaWindow::event(event);
}

void BreakWindow::paintEvent(QPaintEvent*) {
    // The colour's own alpha is carried by the window's opacity, which the fades animate.
    QPainter painter(this);
    QColor opaque = background_;
    opaque.setAlphaF(1.0);
    painter.fillRect(rect(), opaque);
}

void BreakWindow::present() {
    showFullScreen();
    activateWindow();
}

}  // namespace lumivex
